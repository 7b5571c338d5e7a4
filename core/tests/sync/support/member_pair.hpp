#pragma once
// Two logbook folders of one collection: `a` founds it and admits `b`, and
// each holds one contact the other lacks.
#include <filesystem>
#include <memory>
#include <optional>

#include "base/ids.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "platform/secure_storage.hpp"
#include "store/authorize.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::sync::testing {

// Gives b's device id.
inline Uuid found_member_pair(const std::filesystem::path& a_folder, const std::filesystem::path& b_folder,
                              const std::shared_ptr<platform::IdentityStore>& identities) {
    store::Store a = logbooks::init_store(a_folder, "shack", true, identities);
    store::Store b = logbooks::init_store(b_folder, "rig", false, identities);
    const crypto::Device b_device = store::load_identity(b.connection).device;
    const auto grants = logbooks::enroll_peer(a, b_device, std::nullopt);
    logbooks::join_collection(b, store::require_context(a), grants);
    logbooks::write_qso_change(a, new_uuid_v4(), model::put_change(store::testing::sample_qso(1)), {});
    logbooks::write_qso_change(b, new_uuid_v4(), model::put_change(store::testing::sample_qso(2)), {});
    return b_device.id;
}

// The pair in a folder of its own, with a store open on each side.
struct OpenMemberPair {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities storage;
    Uuid b_device = found_member_pair(dir / "a", dir / "b", storage.store);
    store::Store a = logbooks::open_store(dir / "a", storage.store);
    store::Store b = logbooks::open_store(dir / "b", storage.store);
};

}  // namespace korvale::sync::testing
