/*
 * Builds small logbooks of signed events, has their whole projection worked out and reads the
 * resulting tables back with plain SQL. The events come from sign and mostly go through
 * store_and_rebuild, which adds them and recomputes the projection in one call; some tests call
 * rebuild_projection directly on what is already stored. The last test uses neither and runs
 * purged_entities on rows written by hand. The storing and rebuilding helpers open no transaction
 * themselves, so a test that needs one opens it around the call.
 */
#include "projection/rebuild.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <tuple>
#include <type_traits>

#include "model/view_json.hpp"
#include "projection/project.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/support/errors.hpp"
#include "support/projection_db.hpp"

namespace korvale::projection {
namespace {

using store::EventType;
using store::Statement;
using store::Table;

class Rebuild : public testing::ProjectionDb {
protected:
    // By reference: g++ 12 at -O2 warns falsely that a moved-from change's
    // storage may be uninitialised once this is inlined into a loop.
    testing::Made sign(EventType type, const Uuid& qso, const model::Change& change,
                       std::vector<std::string> parents = {}) {
        // Device 0 is the author of every event signed here, so no test in this fixture depends on
        // a second device.
        return book_.append(0, type, qso, change, std::move(parents));
    }
    // Stores the events and rebuilds everything; how many were new.
    std::size_t store_and_rebuild(std::vector<store::SignedEvent> events) {
        // The first true marks the batch as trusted, which skips the signature but not the other
        // envelope checks. The second forces the full rebuild, even for a batch that could simply
        // have been added. placed leaves out repeated and known events.
        return project_events_chunked(c(), context(), std::move(events), true, true, nullptr).placed;
    }
    // In one transaction, as the logbook's writers project: outside one
    // every row commits (and syncs the disk) on its own.
    template <class F>
    auto in_transaction(F&& f) {
        // An immediate transaction takes SQLite's write lock at the start, so a lock conflict
        // shows here and not halfway through f. If f throws, the commit is skipped and the work is
        // rolled back when tx goes out of scope.
        store::Transaction tx(c(), store::Transaction::Kind::immediate);
        // A void result cannot be held in a variable, so that case needs its own branch.
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            tx.commit();
        } else {
            // The result is held until the commit has gone through; returning f() directly would
            // leave the function before it.
            auto out = f();
            tx.commit();
            return out;
        }
    }
};

TEST_F(Rebuild, WritesNodesViewsAndConfirmations) {
    Uuid qso = new_uuid_v4();
    auto created = sign(EventType::qso_created, qso, model::put_change(store::testing::sample_qso()));
    model::Confirmation conf;
    conf.channel = "card_rcvd";
    conf.fields = {{"QSL_RCVD", "Y"}};
    // No parents are passed for the confirmation, yet it has to end up behind the event that
    // created the contact, as the ord check at the end expects.
    auto confirmed = sign(EventType::qso_confirmed, qso, model::confirm_change(conf));
    const auto version_before = store::load_json_text_by_id(c(), Table::meta, store::meta_key::views_version);

    // created is in the batch twice: three events go in, two are placed.
    EXPECT_EQ(store_and_rebuild({created.event, confirmed.event, created.event}), 2u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes WHERE valid=1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM confirmations WHERE channel='card_rcvd'"), 1);
    // The contact is neither deleted nor in conflict, which is state 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM views WHERE state=0 AND changed=1"), 1);
    EXPECT_NE(store::load_json_text_by_id(c(), Table::meta, store::meta_key::views_version), version_before);
    auto view = store::load_json_text_by_id(c(), Table::views, qso.to_string());
    ASSERT_TRUE(view);
    EXPECT_NE(view->find(created.digest), std::string::npos);
    // The rows of the node graph keep the causal order.
    auto ords = store::collect_rows(c(), "SELECT digest FROM nodes ORDER BY ord", {},
                                    [](const Statement& s) { return s.text(0); });
    EXPECT_EQ(ords, (std::vector<std::string>{created.digest, confirmed.digest}));
}

// The views column holds the canonical text of the view and the digest is
// that text's SHA-256, for a plain contact and for one both deleted and in
// conflict (state 2, not 1).
TEST_F(Rebuild, ViewRowsHoldTheCanonicalViewAndItsDigest) {
    const Uuid live = new_uuid_v4(), split = new_uuid_v4();
    auto plain = sign(EventType::qso_created, live, model::put_change(store::testing::sample_qso()));
    auto created = sign(EventType::qso_created, split, model::put_change(store::testing::sample_qso(1)));
    // deleted and updated both name created as their parent and neither names the other, so the
    // contact has two open branches, one deleting it and one changing it. Giving one the other's
    // digest as parent would end the conflict.
    auto deleted = sign(EventType::qso_deleted, split, model::delete_change(), {created.digest});
    auto updated =
        sign(EventType::qso_updated, split, model::put_change(store::testing::sample_qso(2)), {created.digest});
    store_and_rebuild({plain.event, created.event, deleted.event, updated.event});

    struct Row {
        std::string id, json, digest;
        std::int64_t state;
    };
    const auto rows =
        store::collect_rows(c(), "SELECT id, json, digest, state FROM views ORDER BY id", {}, [](const Statement& s) {
            return Row{s.text(0), s.text(1), s.text(2), s.integer(3)};
        });
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const auto view = json::from_text<model::QsoView>(row.json);
        // Parsing the text and writing it out again must give the same bytes. Other spacing or
        // member order would parse just as well but fail here.
        EXPECT_EQ(row.json, json::to_canonical(view));
        EXPECT_EQ(row.digest, sha256_hex(row.json));
        // The ids are random, so either contact may come first; a row is recognised by its id, not
        // by its place.
        EXPECT_EQ(row.state, row.id == split.to_string() ? 2 : 0);
        EXPECT_EQ(view.conflict, row.id == split.to_string());
    }
}

TEST_F(Rebuild, PurgeDeletesErasedContentAndKeepsStubs) {
    Uuid qso = new_uuid_v4();
    auto created = sign(EventType::qso_created, qso, model::put_change(store::testing::sample_qso()));
    auto deleted = sign(EventType::qso_deleted, qso, model::delete_change(), {created.digest});
    std::vector<model::ErasedEvent> erased{*store::erased_event_of(created.event, created.digest),
                                           *store::erased_event_of(deleted.event, deleted.digest)};
    // The list is sorted by digest before the purge is signed; the order in which the events were
    // made says nothing about the order of their digests.
    std::sort(erased.begin(), erased.end(), [](auto& a, auto& b) { return a.digest < b.digest; });
    // The parent of the purge is itself one of the erased events, so its node has to stay as a
    // stub for this link to lead anywhere.
    auto purge = sign(EventType::qso_purged, qso, model::purge_change(erased), {deleted.digest});

    // The content arrives in the same batch as the purge that erases it, and still must not remain
    // in events.
    store_and_rebuild({created.event, deleted.event, purge.event});
    EXPECT_EQ(store::list_table_ids(c(), Table::events), (std::set<std::string>{purge.digest}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes WHERE stub=1"), 2);
    // An erased contact has no view at all, unlike one that is only deleted.
    EXPECT_EQ(count("SELECT COUNT(*) FROM views"), 0);

    // Rebuilding from what is left gives the same graph.
    auto before =
        store::collect_rows(c(), "SELECT digest, stub, valid FROM nodes ORDER BY ord", {}, [](const Statement& s) {
            // One string per node: the digest, then the stub flag, then the valid flag. A stub
            // that is not valid ends in 10.
            return s.text(0) + std::to_string(s.integer(1)) + std::to_string(s.integer(2));
        });
    // The content of the two stubs is no longer stored, so this run has only the purge and the
    // existing rows to go by. The comparison in ord order covers the sequence of the nodes as well
    // as their flags.
    rebuild_projection(c(), context(), nullptr);
    auto after =
        store::collect_rows(c(), "SELECT digest, stub, valid FROM nodes ORDER BY ord", {}, [](const Statement& s) {
            return s.text(0) + std::to_string(s.integer(1)) + std::to_string(s.integer(2));
        });
    EXPECT_EQ(after, before);
}

TEST_F(Rebuild, RejectedSetChangesNothingOnceRolledBack) {
    auto created = sign(EventType::qso_created, new_uuid_v4(), model::put_change(store::testing::sample_qso()));
    created.event.body.timestamp = "2024-05-01T10:00:00+00:00";  // no longer the signed body
    {
        // This transaction is not committed; it is rolled back at the closing brace, and the
        // events are counted only after that.
        store::Transaction tx(c(), store::Transaction::Kind::immediate);
        // The batch counts as trusted, so the signature that no longer fits goes unnoticed and the
        // form of the timestamp is what gets it refused: +00:00 names the same instant as Z but is
        // not accepted.
        EXPECT_EQ(store::testing::error_of([&] { store_and_rebuild({created.event}); }),
                  "event timestamp must be UTC and end in Z");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 0);
}

using Calls = std::vector<std::tuple<std::string, std::size_t, std::size_t>>;

// The rebuild's own reports (stage save), apart from the verification's.
Calls saves(const Calls& calls) {
    Calls out;
    for (const auto& call : calls)
        if (std::get<0>(call) == "save") out.push_back(call);
    return out;
}

TEST_F(Rebuild, EmptyLogbook) {
    // A view with no event behind it: the rebuild has to clear old rows, not just add new ones.
    c().execute_batch("INSERT INTO views(id,json) VALUES ('x','{}')");
    const auto version = store::load_json_text_by_id(c(), Table::meta, store::meta_key::views_version);
    Calls calls;
    rebuild_projection(c(), context(),
                       [&](std::string_view s, std::size_t d, std::size_t t) { calls.emplace_back(s, d, t); });
    // Even with nothing to write there is one report, 0 of 0.
    EXPECT_EQ(saves(calls), (Calls{{"save", 0, 0}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM views") + count("SELECT COUNT(*) FROM nodes"), 0);
    // 256 buckets for events and 256 for views; NULL means that the hash has yet to be computed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM state_buckets WHERE hash IS NULL"), 512);
    EXPECT_NE(store::load_json_text_by_id(c(), Table::meta, store::meta_key::views_version), version);
}

TEST_F(Rebuild, ProgressCountsNodesThenViews) {
    std::vector<store::SignedEvent> events;
    std::vector<Uuid> contacts{new_uuid_v4(), new_uuid_v4(), new_uuid_v4()};
    for (const Uuid& q : contacts)
        events.push_back(sign(EventType::qso_created, q, model::put_change(store::testing::sample_qso())).event);
    model::Confirmation conf;
    conf.channel = "card_rcvd";
    conf.fields = {{"QSL_RCVD", "Y"}};
    // With the 3 creations this makes 1025 nodes, one more than 1024, so that a report falls
    // inside the node pass just before its end.
    for (int i = 0; i < 1022; ++i)
        events.push_back(
            sign(EventType::qso_confirmed, contacts[static_cast<std::size_t>(i % 3)], model::confirm_change(conf))
                .event);
    // Stored first without a progress function, so the calls recorded below come from the second
    // rebuild alone.
    in_transaction([&] { store_and_rebuild(events); });
    Calls calls;
    in_transaction([&] {
        rebuild_projection(c(), context(),
                           [&](std::string_view s, std::size_t d, std::size_t t) { calls.emplace_back(s, d, t); });
    });
    // The total is nodes plus views, 1025 + 3 = 1028. The reports are the start, 1024 nodes, all
    // 1025 nodes, and then the 3 views on top.
    EXPECT_EQ(saves(calls),
              (Calls{{"save", 0, 1028}, {"save", 1024, 1028}, {"save", 1025, 1028}, {"save", 1028, 1028}}));
    // The confirmations are alike in channel and fields, yet each event keeps its own row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM confirmations"), 1022);
    EXPECT_EQ(count("SELECT MIN(ord) FROM nodes"), 1);
    EXPECT_EQ(count("SELECT MAX(ord) FROM nodes"), 1025);
}

// Claims and proofs of an erased contact go; other case, other members and
// peer claims stay; a reference that is not text fails.
TEST_F(Rebuild, PurgedEntitiesRemovesRecordsOfErasedContacts) {
    const Uuid erased = new_uuid_v4(), kept = new_uuid_v4();
    std::string upper = erased.to_string();
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
    // This node is the only row that marks the contact as erased; no event is stored for it. The
    // values go by position, so a column added to nodes has to be added here too.
    c().execute_batch("INSERT INTO nodes VALUES ('" + std::string(64, 'f') + "','" + new_uuid_v4().to_string() +
                      "',2,NULL,'" + erased.to_string() + "','" + new_uuid_v4().to_string() + "','[\"" +
                      std::string(64, 'a') + "\"]','purge',0,0,1,0,1)");
    const std::string e = erased.to_string();
    // c1 is the only claim that should go: c2 names another contact, c3 has no qso_id and c4 has
    // the id in upper case. In proofs the id counts inside body, as in p1, and not at the top
    // level, as in p2.
    c().execute_batch("INSERT INTO claims VALUES ('c1','{\"qso_id\":\"" + e +
                      "\"}'),"
                      "('c2','{\"qso_id\":\"" +
                      kept.to_string() +
                      "\"}'),('c3','{\"other\":1}'),"
                      "('c4','{\"qso_id\":\"" +
                      upper +
                      "\"}');"
                      "INSERT INTO proofs VALUES ('p1','{\"body\":{\"qso_id\":\"" +
                      e +
                      "\"}}'),"
                      "('p2','{\"qso_id\":\"" +
                      e +
                      "\"}');"
                      "INSERT INTO peer_claims VALUES ('q1','{\"qso_id\":\"" +
                      e + "\"}');");
    purged_entities(c());
    EXPECT_EQ(texts("SELECT id FROM claims ORDER BY id"), (std::vector<std::string>{"c2", "c3", "c4"}));
    EXPECT_EQ(texts("SELECT id FROM proofs ORDER BY id"), (std::vector<std::string>{"p2"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM peer_claims"), 1);
    // A number as qso_id is an error and is not passed over as a mere mismatch. The check leaves
    // the wording of the error open.
    c().execute_batch("INSERT INTO claims VALUES ('c5','{\"qso_id\":5}')");
    EXPECT_NE(store::testing::error_of([&] { purged_entities(c()); }), "no error");
}

}  // namespace
}  // namespace korvale::projection
