#pragma once
// A logbook database of a context with no grant, no event and no identity:
// what a bundle is applied into.
#include <filesystem>
#include <memory>

#include "logbooks/store.hpp"
#include "projection/views.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/schema.hpp"
#include "store/store.hpp"
#include "store/support/fixture_db.hpp"

namespace korvale::logbooks::testing {

inline store::Store empty_store(const std::filesystem::path& folder, const store::Context& context,
                                std::shared_ptr<platform::IdentityStore> identities) {
    std::filesystem::create_directories(folder);
    const auto path = folder / kDatabaseFile;
    store::testing::make_fixture(path, "", 0);
    store::Connection c = store::open_connection(path, store::Connection::Mode::read_write);
    c.execute_batch(store::kCreationScript);
    c.execute_batch(store::kProjectionScript);
    c.execute_batch(store::kConfirmationScript);
    store::add_view_order_columns(c);
    store::put_meta(c, store::meta_key::context, context);
    projection::renew_views_version(c);
    return store::Store{std::move(identities), std::move(c)};
}

}  // namespace korvale::logbooks::testing
