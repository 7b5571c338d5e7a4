/*
 * Gives a test two ways to put events into one logbook and reads back the result of both. Own
 * changes go through write_qso_change, while a peer's are signed and hashed here and handed to
 * project_events inside a transaction. The peer has to be granted by add_peer before land can
 * write for it, and that grant is signed with the authority secret kept in storage_. The reading
 * helpers take variant heads, stored events and counts from the same connection.
 */
#pragma once
// A logbook founded by this device in a temporary folder, with the helpers
// the write-path tests share: its views and events, and a second granted
// device whose events arrive through the projection as received ones do.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/hash.hpp"
#include "crypto/envelope.hpp"
#include "crypto/identity.hpp"
#include "crypto/keys.hpp"
#include "json/json.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "projection/project.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::logbooks::testing {

using store::EventType;
using store::SignedEvent;
using store::testing::sample_qso;

// Recomputes the digest from the parsed event through its canonical JSON, whereas land() hashes
// the signed text it was given.
inline std::string digest_of(const SignedEvent& e) { return sha256_hex(json::to_canonical(e)); }

// Another granted device of the same logbook, writing through the
// projection as a received event would arrive.
struct Peer {
    crypto::Device device;
    crypto::SigningKey key;
    // Number of the peer's latest event; land() raises it before use, so the first event gets 1.
    std::uint64_t sequence = 0;
    // Digest of the peer's latest event, empty until it has written one.
    std::optional<std::string> last;
};

class OpenLogbook : public ::testing::Test {
public:
    void SetUp() override { store_.emplace(init_store(dir_.path() / "book", "shack", true, storage_.store)); }

    store::Store& s() { return *store_; }

    // One head for each variant, so a contact in conflict gives several. Passed as parents, they
    // make the next change follow all of them.
    std::vector<std::string> heads(const Uuid& id) {
        std::vector<std::string> out;
        for (const auto& v : load_qso_view(s(), id).variants) out.push_back(v.head);
        return out;
    }

    // The contact's stored events in chain order of this device, then others.
    std::vector<SignedEvent> events_of(const Uuid& id) {
        store::Statement st(s().connection,
                            "SELECT e.json FROM nodes n JOIN events e ON e.id=n.digest WHERE n.entity_id=? "
                            "ORDER BY n.device_id, n.sequence");
        // Named so that the view bound from it stays valid while the rows are read.
        const std::string text = id.to_string();
        st.bind(1, std::string_view(text));
        std::vector<SignedEvent> out;
        while (st.step()) out.push_back(json::from_text<SignedEvent>(st.text(0)));
        return out;
    }

    // The query has to give a row with an integer in its first column, as the result of step() is
    // not looked at.
    std::int64_t count(const char* sql) {
        store::Statement st(s().connection, sql);
        st.step();
        return st.integer(0);
    }

    Peer add_peer() {
        const auto identity = store::load_identity(s().connection);
        const auto secrets = crypto::load_identity_secrets(*storage_.store, identity.secret_id);
        // This secret ends up in the returned Peer as its key; the one made for the second public
        // key is dropped at once.
        const std::string signing = crypto::generate_secret_hex();
        crypto::Device device{new_uuid_v4(), "portable", crypto::public_key_hex_from_secret(signing),
                              crypto::public_key_hex_from_secret(crypto::generate_secret_hex())};
        const auto context = store::require_context(s());
        const auto grant = crypto::sign_envelope(crypto::Grant{context.collection, device},
                                                 secrets.authority_secret->text(), crypto::tag::grant);
        store::write_section_record(s().connection, store::Table::grants, device.id.to_string(), grant);
        return Peer{device, crypto::signing_key_from_secret(signing), 0, std::nullopt};
    }

    // Takes the peer by reference because its chain moves on: the first event has sequence 1 and
    // no previous hash, the second has sequence 2 and the digest of the first.
    std::string land(Peer& peer, EventType type, const Uuid& id, model::Change change,
                     std::vector<std::string> parents) {
        store::Event e;
        e.format = "korvale.event/1";
        e.event_id = new_uuid_v4();
        e.collection_id = store::require_context(s()).collection;
        e.device_id = peer.device.id;
        e.sequence = ++peer.sequence;
        e.timestamp = "2024-05-01T11:00:00Z";
        e.entity_id = id;
        e.event_type = type;
        e.payload = std::move(change);
        e.previous_event_hash = peer.last;
        e.parents = std::move(parents);
        auto [signed_event, text] = store::sign_envelope_event(std::move(e), peer.key);
        // Hashed before the text is moved into the batch.
        std::string digest = sha256_hex(text);
        peer.last = digest;
        store::Transaction tx(s().connection, store::Transaction::Kind::immediate);
        std::vector<projection::BatchEvent> batch{{std::move(signed_event), digest, std::move(text)}};
        projection::project_events(s().connection, store::require_context(s()), std::move(batch), false, false,
                                   nullptr);
        tx.commit();
        return digest;
    }

    Uuid create(model::Qso qso = sample_qso()) {
        const Uuid id = new_uuid_v4();
        write_qso_change(s(), id, model::put_change(std::move(qso)), {});
        return id;
    }

    // Members are destroyed in reverse order, so the store closes its database before the folder
    // goes.
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    std::optional<store::Store> store_;
};

}  // namespace korvale::logbooks::testing
