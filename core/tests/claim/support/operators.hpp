/*
 * Founds a real logbook in a temporary folder for each Operator and writes contacts to it through
 * the same change functions for logging, editing and deleting. Edits and deletions first read the
 * contact's current heads and build on them, while a new contact starts with none. Further devices
 * are granted with the authority secret kept in the in-memory storage, and their grants are stored
 * as rows that can be read back. The free function at the end builds the contacts to log.
 */
#pragma once
// Two operators' logbooks, each founded by its own device with its own
// identity and collection, in temporary folders with in-memory secure
// storage: the setting in which claims travel between logbooks.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "crypto/envelope.hpp"
#include "crypto/identity.hpp"
#include "crypto/keys.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/qso.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::testing_support::claims {

class Operator {
public:
    explicit Operator(std::string_view device_name)
        : store_(logbooks::init_store(dir_.path() / "book", device_name, true, storage_.store)) {}

    store::Store& store() { return store_; }
    std::filesystem::path folder() const { return dir_.path() / "book"; }
    std::string identity() { return store::require_context(store_).authority; }
    Uuid collection() { return store::require_context(store_).collection; }

    Uuid log(model::Qso qso) {
        const Uuid id = new_uuid_v4();
        logbooks::write_qso_change(store_, id, model::put_change(std::move(qso)), {});
        return id;
    }
    // Gives one head per variant, so a contact with several concurrent variants yields several.
    // Passing them all on makes the next change follow every variant and not just one.
    std::vector<std::string> heads(const Uuid& id) {
        std::vector<std::string> out;
        for (const auto& v : logbooks::load_qso_view(store_, id).variants) out.push_back(v.head);
        return out;
    }
    void edit(const Uuid& id, model::Qso qso) {
        logbooks::write_qso_change(store_, id, model::put_change(std::move(qso)), heads(id));
    }
    // A deletion is written as a change over the current heads, just like an edit.
    void trash(const Uuid& id) { logbooks::write_qso_change(store_, id, model::delete_change(), heads(id)); }

    // A second device granted by this logbook's authority, signing with a
    // secret the test knows.
    crypto::Device grant_device(std::string_view signing_secret) {
        // The identity row only names the secret; the secret itself is in the storage handed to
        // init_store. The authority secret must be present there, since it is dereferenced below
        // without a test.
        const auto own = store::load_identity(store_.connection);
        const auto secrets = crypto::load_identity_secrets(*storage_.store, own.secret_id);
        // The first public key belongs to the caller's secret, so a test can sign as this device.
        // The secret behind the second is generated and dropped at once, so nothing can use that
        // key later.
        crypto::Device device{new_uuid_v4(), "portable", crypto::public_key_hex_from_secret(signing_secret),
                              crypto::public_key_hex_from_secret(crypto::generate_secret_hex())};
        const auto grant = crypto::sign_envelope(crypto::Grant{collection(), device}, secrets.authority_secret->text(),
                                                 crypto::tag::grant);
        store::write_section_record(store_.connection, store::Table::grants, device.id.to_string(), grant);
        return device;
    }
    store::SignedGrant grant_of(const crypto::Device& device) {
        // The result is dereferenced unchecked, so the device must already have a grant row in
        // this logbook, as grant_device leaves one.
        return *store::load_json_by_id(store_.connection, store::Table::grants, device.id.to_string(),
                                       [](std::string_view t) { return json::from_text<store::SignedGrant>(t); });
    }

    std::int64_t rows(std::string_view table) {
        // A table name cannot be bound as an SQL parameter, so it is joined into the text and must
        // be a plain table name. A count gives one row even for an empty table, hence the single
        // step.
        store::Statement st(store_.connection, "SELECT count(*) FROM " + std::string(table));
        st.step();
        return st.integer(0);
    }

private:
    // The order of these members matters: the store is opened from the folder and the storage, so
    // both must be built before it, and it is destroyed before either of them.
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    store::Store store_;
};

// A contact as an operator logs it.
inline model::Qso contact(std::string station, std::string call, std::string start, std::string band = "20m",
                          std::string mode = "FT8", std::optional<std::uint64_t> frequency = 14074000) {
    model::Qso q;
    q.station_callsign = std::move(station);
    q.call = std::move(call);
    // Reads the field because the parameter `station` has already been moved from.
    q.operator_ = q.station_callsign;
    q.start_utc = std::move(start);
    q.band = std::move(band);
    q.mode = std::move(mode);
    // Band and frequency are set independently: a caller who passes "40m" alone still gets
    // 14074000 Hz, and nullopt leaves the contact without a frequency.
    q.frequency_hz = frequency;
    return q;
}

}  // namespace korvale::testing_support::claims
