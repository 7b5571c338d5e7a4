/*
 * Follows signed events into the tables derived from them: nodes, views and confirmations. The
 * fixture founds a logbook in a temporary folder and signs events with that logbook's own device,
 * each one chained to the one signed before it, so the order of the sign() calls is part of every
 * test. The events go through store_events_and_rebuild, and the tests then read the tables with
 * plain SQL. Further tests cover purged content, a refused event and what an export contains.
 */
#include "store/rebuild.hpp"

#include <gtest/gtest.h>

#include "crypto/keys.hpp"
#include "model/view_json.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "support/errors.hpp"
#include "support/identity_store.hpp"
#include "support/logbook.hpp"
#include "support/temp_folder.hpp"

namespace korvale::store {
namespace {

// A founded logbook whose own device signs the events.
class Rebuild : public ::testing::Test {
protected:
    // The order matters: the device and its key are read from the secrets of the store just
    // created, and the context from the same store. Events made by sign() therefore carry the
    // collection and the device that the founding grant names.
    void SetUp() override {
        NewCollection c{new_uuid_v4(), SecretBytes::from_text(crypto::generate_secret_hex())};
        store_.emplace(std::move(create_store(dir_ / "l", "shack", c, testing::MemoryIdentities{}.store).first));
        auto secrets = check_secure_storage(*store_);
        device_ = secrets.device;
        key_.emplace(crypto::signing_key_from_secret(secrets.secrets.signing_secret.text()));
        context_ = require_context(*store_);
    }

    // Builds and signs the next event of this device's chain. The first call gives sequence 1 and
    // no previous hash, the second gives 2 and the hash of the first event's text. The parents are
    // separate from that chain: the caller passes the digests of the events this one builds on, or
    // none.
    testing::Made sign(EventType type, const Uuid& qso, model::Change change, std::vector<std::string> parents = {}) {
        Event e;
        e.format = "korvale.event/1";
        e.event_id = new_uuid_v4();
        e.collection_id = context_.collection;
        e.device_id = device_.id;
        e.sequence = ++sequence_;
        e.timestamp = "2024-05-01T10:00:00Z";
        e.entity_id = qso;
        e.event_type = type;
        e.payload = std::move(change);
        e.previous_event_hash = last_;
        e.parents = std::move(parents);
        auto [signed_event, text] = sign_envelope_event(std::move(e), *key_);
        // The hash covers the signed text. It links the next event to this one and is also the
        // digest that tests pass as a parent or look up in the tables.
        last_ = sha256_hex(text);
        return {std::move(signed_event), *last_};
    }

    // Reads the first column of the first row without checking step(), so it suits queries such as
    // COUNT(*) that return a row even when nothing matches.
    std::int64_t count(const char* sql) {
        Statement s(store_->connection, sql);
        s.step();
        return s.integer(0);
    }
    Connection& c() { return store_->connection; }

    testing::TempFolder dir_;
    std::optional<Store> store_;
    crypto::Device device_;
    std::optional<crypto::SigningKey> key_;
    Context context_;
    std::uint64_t sequence_ = 0;
    std::optional<std::string> last_;
};

TEST_F(Rebuild, WritesNodesViewsAndConfirmations) {
    Uuid qso = new_uuid_v4();
    auto created = sign(EventType::qso_created, qso, model::put_change(testing::sample_qso()));
    model::Confirmation conf;
    conf.channel = "card_rcvd";
    conf.fields = {{"QSL_RCVD", "Y"}};
    auto confirmed = sign(EventType::qso_confirmed, qso, model::confirm_change(conf));
    // Taken before the rebuild, to show below that writing views also changes their version value.
    const auto version_before = load_json_text_by_id(c(), Table::meta, meta_key::views_version);

    // The created event is handed in twice but counted once: the result is the number of distinct
    // events, 2.
    EXPECT_EQ(store_events_and_rebuild(c(), context_, {created.event, confirmed.event, created.event}, nullptr), 2u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes WHERE valid=1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM confirmations WHERE channel='card_rcvd'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM views WHERE state=0 AND changed=1"), 1);
    EXPECT_NE(load_json_text_by_id(c(), Table::meta, meta_key::views_version), version_before);
    auto view = load_json_text_by_id(c(), Table::views, qso.to_string());
    ASSERT_TRUE(view);
    // The view's text names the event it was made from.
    EXPECT_NE(view->find(created.digest), std::string::npos);
    // The rows of the node graph keep the causal order.
    auto ords = collect_rows(c(), "SELECT digest FROM nodes ORDER BY ord", {}, [](const Statement& s) { return s.text(0); });
    // The confirmation was signed without parents, yet it must stand after the contact, which
    // comes earlier in the device's chain.
    EXPECT_EQ(ords, (std::vector<std::string>{created.digest, confirmed.digest}));
}

// The views column holds the canonical text of the view and the digest is
// that text's SHA-256, for a plain contact and for one both deleted and in
// conflict (state 2, not 1).
TEST_F(Rebuild, ViewRowsHoldTheCanonicalViewAndItsDigest) {
    // The contact "live" gets one event. For "split", the delete and the update both name the
    // creation as parent, so neither follows the other, and that is what makes the conflict.
    const Uuid live = new_uuid_v4(), split = new_uuid_v4();
    auto plain = sign(EventType::qso_created, live, model::put_change(testing::sample_qso()));
    auto created = sign(EventType::qso_created, split, model::put_change(testing::sample_qso(1)));
    auto deleted = sign(EventType::qso_deleted, split, model::delete_change(), {created.digest});
    auto updated = sign(EventType::qso_updated, split, model::put_change(testing::sample_qso(2)), {created.digest});
    store_events_and_rebuild(c(), context_, {plain.event, created.event, deleted.event, updated.event}, nullptr);

    struct Row {
        std::string id, json, digest;
        std::int64_t state;
    };
    const auto rows = collect_rows(c(), "SELECT id, json, digest, state FROM views ORDER BY id", {},
                                   [](const Statement& s) { return Row{s.text(0), s.text(1), s.text(2), s.integer(3)}; });
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Parsing the text and writing it again must give the same bytes. Comparing parsed values
        // would miss a change in key order or spacing.
        const auto view = json::from_text<model::QsoView>(row.json);
        EXPECT_EQ(row.json, json::to_canonical(view));
        EXPECT_EQ(row.digest, sha256_hex(row.json));
        // The ids are random, so either contact can come first in the result; each row is judged
        // by its id and not by its position.
        EXPECT_EQ(row.state, row.id == split.to_string() ? 2 : 0);
        EXPECT_EQ(view.conflict, row.id == split.to_string());
    }
}

TEST_F(Rebuild, PurgeDeletesErasedContentAndKeepsStubs) {
    Uuid qso = new_uuid_v4();
    auto created = sign(EventType::qso_created, qso, model::put_change(testing::sample_qso()));
    auto deleted = sign(EventType::qso_deleted, qso, model::delete_change(), {created.digest});
    // The purge carries a record of each event it erases, made from the event and its digest.
    std::vector<model::ErasedEvent> erased{*erased_event_of(created.event, created.digest),
                                           *erased_event_of(deleted.event, deleted.digest)};
    // Digests are hashes, so their order says nothing about the order of signing. The list is put
    // in ascending digest order before it becomes part of the signed purge.
    std::sort(erased.begin(), erased.end(), [](auto& a, auto& b) { return a.digest < b.digest; });
    auto purge = sign(EventType::qso_purged, qso, model::purge_change(erased), {deleted.digest});

    store_events_and_rebuild(c(), context_, {created.event, deleted.event, purge.event}, nullptr);
    // Of the three events stored in one call, just the purge keeps its row. The two erased ones
    // live on as stub nodes, and the contact has no view any more.
    EXPECT_EQ(list_table_ids(c(), Table::events), (std::set<std::string>{purge.digest}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes WHERE stub=1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM views"), 0);

    // Rebuilding from what is left gives the same graph.
    auto before = collect_rows(c(), "SELECT digest, stub, valid FROM nodes ORDER BY ord", {},
                               [](const Statement& s) { return s.text(0) + std::to_string(s.integer(1)) + std::to_string(s.integer(2)); });
    // The erased events are no longer in their table, yet the rebuild has to give their stubs
    // again, in the same order and with the same valid flags.
    rebuild_projection(c(), context_, nullptr);
    auto after = collect_rows(c(), "SELECT digest, stub, valid FROM nodes ORDER BY ord", {},
                              [](const Statement& s) { return s.text(0) + std::to_string(s.integer(1)) + std::to_string(s.integer(2)); });
    EXPECT_EQ(after, before);
}

TEST_F(Rebuild, RejectedSetChangesNothingOnceRolledBack) {
    auto created = sign(EventType::qso_created, new_uuid_v4(), model::put_change(testing::sample_qso()));
    created.event.body.timestamp = "2024-05-01T10:00:00+00:00";  // no longer the signed body
    {
        // The caller owns the transaction. It is not committed, so leaving the block rolls it
        // back, and the count below is read after that.
        Transaction tx(c(), Transaction::Kind::immediate);
        // "+00:00" names the same instant as "Z" but is refused for its form, and the message
        // shows that this is reported rather than the broken signature.
        EXPECT_EQ(testing::error_of([&] { store_events_and_rebuild(c(), context_, {created.event}, nullptr); }),
                  "event timestamp must be UTC and end in Z");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 0);
}

TEST_F(Rebuild, ExportCarriesTheReplicatedStateOnly) {
    auto created = sign(EventType::qso_created, new_uuid_v4(), model::put_change(testing::sample_qso()));
    store_events_and_rebuild(c(), context_, {created.event}, nullptr);
    // A setting put straight into its table, so the export has a row that no event produced.
    write_section_json(c(), Table::settings, std::string(64, 'a'), R"({"body":{"key":"listener"}})");
    Bundle b = export_bundle(c());
    // No test code wrote a grant: this one comes from founding the logbook and names the device
    // that signs here.
    EXPECT_EQ(b.grants.size(), 1u);
    EXPECT_EQ(b.grants[0].body.device, device_);
    ASSERT_EQ(b.events.size(), 1u);
    EXPECT_EQ(b.events[0], created.event);
    EXPECT_EQ(b.settings.size(), 1u);
    EXPECT_TRUE(b.presets.empty());
    // The connection is shared with the rest of the store, so the export must not leave a
    // transaction open on it.
    EXPECT_FALSE(c().in_transaction());
}

}  // namespace
}  // namespace korvale::store
