#include "projection/project.hpp"

#include "projection/ordered_jobs.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "base/hash.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/support/errors.hpp"
#include "support/projection_db.hpp"

namespace korvale::projection {
namespace {

using namespace testing::names;
using Calls = std::vector<std::tuple<std::string, std::size_t, std::size_t>>;

class Projection : public testing::ProjectionDb {
protected:
    ProjectionOutcome project(std::vector<BatchEvent> events, bool trusted = false, bool force = false,
                              const store::ProgressFn& progress = nullptr) {
        store::Transaction tx(c(), store::Transaction::Kind::immediate);
        auto outcome = project_events(c(), context(), std::move(events), trusted, force, progress);
        tx.commit();
        return outcome;
    }
    ProjectionOutcome project(const std::vector<Made>& events, bool trusted = false, bool force = false) {
        return project(batch_of(events), trusted, force);
    }
    std::string refused(const std::vector<Made>& events, bool trusted) {
        store::Transaction tx(c(), store::Transaction::Kind::immediate);
        return store::testing::error_of(
            [&] { project_events(c(), context(), batch_of(events), trusted, false, nullptr); });
    }
    std::string meta(std::string_view key) {
        return store::load_json_text_by_id(c(), store::Table::meta, key).value_or("");
    }
    std::vector<std::string> order() { return texts("SELECT digest FROM nodes ORDER BY ord"); }
    // A contact, an edit of it, and the edit with a signature of zeros.
    std::tuple<Uuid, Made, Made, Made> edit_and_forgery() {
        const Uuid x = new_uuid_v4();
        Made a = create(0, x);
        Made b = edit(0, x, {a.digest});
        Made forged = b;
        forged.event.signature = std::string(128, '0');
        return {x, a, b, forged};
    }
};

TEST_F(Projection, KnownAndRepeatedEventsAreDropped) {
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    auto first = project({a, a});
    EXPECT_EQ(first.placed, 1u);
    EXPECT_TRUE(first.deferred.empty());
    const std::string changed = meta(store::meta_key::views_changed);
    auto again = project({a});
    EXPECT_EQ(again.placed, 0u);
    EXPECT_TRUE(again.deferred.empty());
    EXPECT_EQ(meta(store::meta_key::views_changed), changed);  // nothing was written
}

// Parents first; among the ready events the earliest in the batch, and the
// children an event makes ready before the events that were ready already.
TEST_F(Projection, PlacesEventsParentsFirst) {
    const std::size_t other = add_device();
    const Uuid x = new_uuid_v4(), y = new_uuid_v4();
    Made a = create(0, x);
    Made b = edit(0, x, {a.digest});
    Made c3 = edit(0, x, {b.digest}, 2);
    Made lone = create(other, y);
    auto outcome = project({c3, b, lone, a});
    EXPECT_EQ(outcome.placed, 4u);
    EXPECT_EQ(order(), (std::vector<std::string>{lone.digest, a.digest, b.digest, c3.digest}));
}

TEST_F(Projection, EventsWithoutHistoryAreDeferred) {
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    Made b = edit(0, x, {a.digest});
    Made c3 = edit(0, x, {b.digest}, 2);
    const std::size_t other = add_device();
    Made unrelated = create(other, new_uuid_v4());
    auto outcome = project({c3, b, unrelated});
    EXPECT_EQ(outcome.placed, 1u);
    EXPECT_EQ(outcome.deferred, (std::vector<store::SignedEvent>{c3.event, b.event}));
    EXPECT_EQ(order(), std::vector<std::string>{unrelated.digest});
    // Once the missing history arrives, everything is placed.
    EXPECT_EQ(project({c3, b, a}).placed, 3u);
}

// Digests are the caller's: two events that name each other, and one that
// names itself, can be told apart from the graph alone.
TEST_F(Projection, CyclesAreDeferredAndSelfReferencesIgnored) {
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    project({a});
    const std::size_t d1 = add_device(), d2 = add_device();
    BatchEvent e1 = batch_of(edit(d1, x, {std::string(64, '2')}));
    BatchEvent e2 = batch_of(edit(d2, x, {std::string(64, '1')}));
    e1.digest = std::string(64, '1');
    e2.digest = std::string(64, '2');
    auto outcome = project({e1, e2}, true);
    EXPECT_EQ(outcome.placed, 0u);
    EXPECT_EQ(outcome.deferred.size(), 2u);

    const std::size_t d3 = add_device();
    const std::string self(64, '3');
    std::vector<std::string> parents{a.digest, self};
    std::sort(parents.begin(), parents.end());
    BatchEvent e3 =
        batch_of(book_.append(d3, EventType::conflict_resolved, x, model::put_change(sample_qso(5)), parents));
    e3.digest = self;
    // Admission then finds no node for the self-reference.
    EXPECT_EQ(store::testing::error_of([&] { project({e3}, true); }), "missing QSO parent; retry complete sync");
}

// A purge whose own parent is unknown is deferred; the event that depends on
// an erased event it lists is deferred with it.
TEST_F(Projection, StubsOfADeferredPurgeDoNotPlaceTheirDependents) {
    const std::size_t author = add_device(), eraser = add_device(), editor = add_device();
    const Uuid k = new_uuid_v4();
    Made x = create(author, k);                                                                       // never stored
    Made gone = book_.append(author, EventType::qso_deleted, k, model::delete_change(), {x.digest});  // never stored
    auto purge_event = book_.draft(eraser, EventType::qso_purged, k,
                                   model::purge_change({*store::erased_event_of(x.event, x.digest)}), {gone.digest});
    Made purge = book_.sign(eraser, purge_event);
    Made e = edit(editor, k, {x.digest});
    auto outcome = project({purge, e});
    EXPECT_EQ(outcome.placed, 0u);
    EXPECT_EQ(outcome.deferred, (std::vector<store::SignedEvent>{purge.event, e.event}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 0);
}

// An erasure takes the full path: the erased events lose their content and
// keep stub nodes; a later edit of that contact is sent to the rebuild too.
TEST_F(Projection, PurgeRebuildsInFull) {
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    Made del = book_.append(0, EventType::qso_deleted, x, model::delete_change(), {a.digest});
    project({a, del});
    std::vector<model::ErasedEvent> erased{*store::erased_event_of(a.event, a.digest),
                                           *store::erased_event_of(del.event, del.digest)};
    std::sort(erased.begin(), erased.end(), [](auto& l, auto& r) { return l.digest < r.digest; });
    const std::string version = meta(store::meta_key::views_version);
    Made purge = book_.append(0, EventType::qso_purged, x, model::purge_change(erased), {del.digest});
    EXPECT_EQ(project({purge}, true).placed, 1u);
    EXPECT_NE(meta(store::meta_key::views_version), version);
    EXPECT_EQ(store::list_table_ids(c(), store::Table::events), (std::set<std::string>{purge.digest}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes WHERE stub=1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM views"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM state_buckets WHERE hash IS NULL"), 512);

    // The content of a stub arriving again forces the rebuild as well.
    const std::string before = meta(store::meta_key::views_version);
    EXPECT_EQ(project({a}, true).placed, 1u);
    EXPECT_NE(meta(store::meta_key::views_version), before);
}

TEST_F(Projection, ForceRebuildsAnEmptyBatch) {
    const std::string version = meta(store::meta_key::views_version);
    auto outcome = project(std::vector<BatchEvent>{}, true, true);
    EXPECT_EQ(outcome.placed, 0u);
    EXPECT_NE(meta(store::meta_key::views_version), version);
    EXPECT_EQ(count("SELECT COUNT(*) FROM state_buckets"), 512);
}

// A batch is checked whole before anything is written; a trusted batch
// skips only the signature.
TEST_F(Projection, EnvelopeChecks) {
    const auto [x, a, b, forged] = edit_and_forgery();
    EXPECT_NE(refused({a, forged}, false), "no error");
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 0);
    EXPECT_EQ(refused({a, forged}, true), "no error");

    auto late = book_.draft(0, EventType::qso_updated, x, model::put_change(sample_qso(3)), {b.digest});
    late.timestamp = "2024-05-01T10:00:00+00:00";
    Made bad_time = book_.sign(0, late);
    EXPECT_EQ(refused({a, b, bad_time}, true), "event timestamp must be UTC and end in Z");
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes"), 0);

    Made stranger = create(add_device(), new_uuid_v4());
    c().execute_batch("DELETE FROM grants WHERE id='" + stranger.event.body.device_id.to_string() + "'");
    EXPECT_EQ(refused({stranger}, true), "event author not authorized");
}

// Signatures checked ahead, off the store: a good one keeps the author's
// key, which spares the projection its own check; a bad one, or one checked
// under a key that is not the author's now, is checked again and refused.
TEST_F(Projection, SignaturesCheckedAhead) {
    const auto [x, a, b, forged] = edit_and_forgery();
    const store::ReadyKeys keys = granted_keys(c());
    const std::string& author = keys.at(a.event.body.device_id).key;

    auto prepared = prepare_events({a.event, forged.event}, &keys, nullptr);
    ASSERT_EQ(prepared.size(), 2u);
    EXPECT_EQ(prepared[0].digest, a.digest);
    EXPECT_EQ(prepared[0].text, json::to_canonical(a.event));
    EXPECT_EQ(prepared[0].checked_key, author);
    EXPECT_EQ(prepared[1].checked_key, "");
    EXPECT_EQ(prepare_events({a.event}, nullptr, nullptr)[0].checked_key, "");
    const std::string signature_refusal = refused({a, forged}, false);
    ASSERT_NE(signature_refusal, "no error");
    {
        store::Transaction tx(c(), store::Transaction::Kind::immediate);
        EXPECT_EQ(store::testing::error_of([&] { project_events(c(), context(), prepared, false, false, nullptr); }),
                  signature_refusal);
        prepared[1].checked_key = std::string(64, 'f');  // another key's word for it
        EXPECT_EQ(store::testing::error_of([&] { project_events(c(), context(), prepared, false, false, nullptr); }),
                  signature_refusal);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 0);

    prepared = prepare_events({a.event, b.event}, &keys, nullptr);
    EXPECT_EQ(project(std::move(prepared)).placed, 2u);
    EXPECT_EQ(order(), (std::vector<std::string>{a.digest, b.digest}));
}

// Progress of the digesting pass covers the first half of the bar, the
// envelope checks the second.
TEST_F(Projection, ChunkedProgress) {
    std::vector<store::SignedEvent> events;
    for (int i = 0; i < 9; ++i) events.push_back(create(0, new_uuid_v4(), i).event);
    Calls calls;
    store::Transaction tx(c(), store::Transaction::Kind::immediate);
    auto outcome = project_events_chunked(
        c(), context(), events, false, false,
        [&](std::string_view s, std::size_t d, std::size_t t) { calls.emplace_back(s, d, t); },
        store::Parallelism::sequential());
    tx.commit();
    EXPECT_EQ(outcome.placed, 9u);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 4),
              (Calls{{"verify", 0, 9}, {"verify", 4, 9}, {"verify", 4, 9}, {"verify", 8, 9}}));
    EXPECT_EQ(calls.back(), (std::tuple<std::string, std::size_t, std::size_t>{"save", 9, 9}));
    EXPECT_EQ(order().size(), 9u);
    EXPECT_EQ(order().front(), sha256_hex(json::to_canonical(events.front())));
}

TEST_F(Projection, EventLimit) {
    store::Connection limit = store::Connection::open(dir_ / "korvale.sqlite3", store::Connection::Mode::read_write);
    limit.execute_batch(
        "CREATE TEMP TABLE nodes(ord INTEGER NOT NULL UNIQUE);"
        "INSERT INTO temp.nodes VALUES (1), (5000000);");
    // A wide span of ord with few nodes is counted, not refused.
    EXPECT_EQ(store::testing::error_of([&] { store::check_collection_event_limit(limit); }), "no error");
    limit.execute_batch(
        "DELETE FROM temp.nodes;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 2000000) "
        "INSERT INTO temp.nodes SELECT i FROM n;");
    EXPECT_EQ(store::testing::error_of([&] { store::check_collection_event_limit(limit); }), "no error");
    limit.execute_batch("INSERT INTO temp.nodes VALUES (0)");
    EXPECT_EQ(store::testing::error_of([&] { store::check_collection_event_limit(limit); }),
              "collection event limit exceeded");
}

// An event of a revoked device is judged by the full rebuild.
TEST_F(Projection, RevokedAuthorRebuildsInFull) {
    const std::size_t dev = add_device();
    Made a = create(dev, new_uuid_v4());
    project({a});
    const auto revocation = book_.revocation(dev, 1, a.digest);
    store::write_section_record(c(), store::Table::revocations, json::digest_of(revocation), revocation);
    const std::string version = meta(store::meta_key::views_version);
    Made late = create(dev, new_uuid_v4());
    EXPECT_EQ(project({late}, true).placed, 1u);
    EXPECT_NE(meta(store::meta_key::views_version), version);
    EXPECT_EQ(texts("SELECT valid || refused FROM nodes WHERE digest='" + late.digest + "'"),
              std::vector<std::string>{"00"});  // beyond its frontier: not valid
}

// Each worker pass reports the failure of the earliest item, whichever
// worker met a failure first.
TEST(ItemOrder, FirstFailingItemInListOrder) {
    std::vector<int> items(2000);
    for (int i = 0; i < 2000; ++i) items[static_cast<std::size_t>(i)] = i;
    const store::Parallelism parallel{4, 1, 1};
    auto job = [](int i) {
        if (i == 1500 || i == 700) throw Error("item " + std::to_string(i));
        return i;
    };
    EXPECT_EQ(store::testing::error_of([&] { run_in_item_order<int>(items, job, nullptr, parallel); }), "item 700");
    items.resize(700);
    EXPECT_EQ(run_in_item_order<int>(items, job, nullptr, parallel), items);
}

}  // namespace
}  // namespace korvale::projection
