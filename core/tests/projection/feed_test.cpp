#include "projection/feed.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/hash.hpp"
#include "model/view_json.hpp"
#include "projection/confirmations.hpp"
#include "projection/project.hpp"
#include "projection/rebuild.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/sqlite.hpp"
#include "store/support/errors.hpp"
#include "support/projection_db.hpp"

namespace korvale::projection {
namespace {

using namespace testing::names;

// Every digest of table confirmations, ascending, each once.
std::set<std::string> confirmation_digests(store::Connection& connection) {
    std::set<std::string> out;
    store::Statement stmt(connection, "SELECT digest FROM confirmations");
    while (stmt.step()) out.insert(stmt.text(0));
    return out;
}

class Feed : public testing::ProjectionDb {
protected:
    void project(const std::vector<Made>& events, bool force = false) {
        store::Transaction tx(c(), store::Transaction::Kind::immediate);
        project_events(c(), context(), batch_of(events), true, force, nullptr);
        tx.commit();
    }
    std::set<Uuid> ids(const ViewChanges& changes) {
        std::set<Uuid> out;
        for (const auto& v : changes.views) out.insert(v.id);
        return out;
    }
};

TEST_F(Feed, CursorsAndVersions) {
    // Nothing written yet: no version, the cursor as given.
    EXPECT_EQ(views_changed_since(c(), 0), (ViewChanges{{}, std::nullopt, 0, {}}));

    const Uuid x = new_uuid_v4(), y = new_uuid_v4(), z = new_uuid_v4();
    Made ax = create(0, x), ay = create(0, y, 1), az = create(0, z, 2);
    project({ax, ay, az});  // one call: one stamp
    const ViewChanges all = views_changed_since(c(), 0);
    EXPECT_EQ(ids(all), (std::set<Uuid>{x, y, z}));
    EXPECT_EQ(all.cursor, 1);
    EXPECT_EQ(views_changed_since(c(), all.cursor), (ViewChanges{{}, all.version, all.cursor, {}}));
    EXPECT_EQ(views_changed_since(c(), 99), (ViewChanges{{}, all.version, 99, {}}));
    EXPECT_FALSE(c().in_transaction());

    // Upserted twice since the cursor: once, with its latest content.
    Made bx = edit(0, x, {ax.digest}, 3);
    project({bx});
    Made cx = edit(0, x, {bx.digest}, 4);
    project({cx});
    const ViewChanges later = views_changed_since(c(), all.cursor);
    ASSERT_EQ(later.views.size(), 1u);
    EXPECT_EQ(later.views[0].variants[0].head, cx.digest);
    EXPECT_EQ(later.cursor, 3);
    EXPECT_EQ(later.version, all.version);

    // A rebuild renews the version and stamps every row anew.
    project({}, true);
    const ViewChanges rebuilt = views_changed_since(c(), later.cursor);
    ASSERT_TRUE(rebuilt.version.has_value());
    EXPECT_NE(rebuilt.version, later.version);
    EXPECT_EQ(ids(rebuilt), (std::set<Uuid>{x, y, z}));
    EXPECT_EQ(rebuilt.cursor, 4);

    // Inside the caller's transaction it reads that transaction's state.
    {
        store::Transaction tx(c(), store::Transaction::Kind::deferred);
        EXPECT_EQ(views_changed_since(c(), 0).views.size(), 3u);
        EXPECT_TRUE(c().in_transaction());
    }
}

// An erasure removes a view row: the version changes, and the contact's
// stored events are only those that kept their content.
TEST_F(Feed, ErasureChangesTheVersionAndLeavesOnlyContentEvents) {
    const Uuid x = new_uuid_v4(), y = new_uuid_v4();
    Made a = create(0, x);
    Made del = book_.append(0, EventType::qso_deleted, x, model::delete_change(), {a.digest});
    Made other = create(0, y, 1);
    project({a, del, other});
    EXPECT_EQ(qso_event_json(c(), x).size(), 2u);
    const ViewChanges before = views_changed_since(c(), 0);

    std::vector<model::ErasedEvent> erased{*store::erased_event_of(a.event, a.digest),
                                           *store::erased_event_of(del.event, del.digest)};
    std::sort(erased.begin(), erased.end(), [](auto& l, auto& r) { return l.digest < r.digest; });
    Made purge = book_.append(0, EventType::qso_purged, x, model::purge_change(erased), {del.digest});
    project({purge});

    const ViewChanges after = views_changed_since(c(), before.cursor);
    EXPECT_NE(after.version, before.version);
    EXPECT_EQ(ids(after), (std::set<Uuid>{y}));
    EXPECT_EQ(qso_event_json(c(), x), (std::vector<store::SignedEvent>{purge.event}));
    EXPECT_EQ(qso_event_json(c(), y), (std::vector<store::SignedEvent>{other.event}));
    EXPECT_TRUE(qso_event_json(c(), new_uuid_v4()).empty());
}

TEST_F(Feed, UnreadableRowsFailTheRead) {
    const Uuid x = new_uuid_v4();
    Made a = create(0, x);
    project({a});
    c().execute_batch("UPDATE events SET json='{}'");
    EXPECT_NE(store::testing::error_of([&] { qso_event_json(c(), x); }), "no error");
    // A view row that is no view, or whose text does not match its digest,
    // is damaged: named, never read as a view.
    const std::string id = x.to_string();
    c().execute_batch("UPDATE views SET json='{\"id\":1}'");
    EXPECT_EQ(views_changed_since(c(), 0).damaged, std::vector<std::string>{id});
    EXPECT_FALSE(c().in_transaction());
    c().execute_batch("UPDATE views SET json='{\"id\":1}', digest='" + sha256_hex("{\"id\":1}") + "'");
    const ViewChanges damaged = views_changed_since(c(), 0);
    EXPECT_TRUE(damaged.views.empty());
    EXPECT_EQ(damaged.damaged, std::vector<std::string>{id});
    EXPECT_EQ(damaged_views(c()), std::vector<std::string>{id});
    c().execute_batch("UPDATE views SET json='[]', changed=0");
    EXPECT_EQ(views_changed_since(c(), 0).views.size(), 0u);  // not stamped after the cursor: not read
    store::put_meta_json(c(), store::meta_key::views_version, "\"not a uuid\"");
    EXPECT_NE(store::testing::error_of([&] { views_changed_since(c(), 0); }), "no error");
}

TEST_F(Feed, LogDigestStreamsViewsThenConfirmationDigests) {
    EXPECT_EQ(log_digest(c()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // Stored out of order; ids compare as their bytes, a prefix first.
    c().execute_batch(
        "INSERT INTO views(id,json,digest) VALUES ('b','{}','d2'),('\xc3\xa9','{}','d4'),('ab','{}','d3'),"
        "('a','{}','d1')");
    const model::Confirmation card{"card_rcvd", {{"QSL_RCVD", "Y"}}, {}, std::nullopt};
    insert_confirmation(c(), "zz", new_uuid_v4(), "2024-05-01T10:00:00Z", new_uuid_v4(), card);
    insert_confirmation(c(), "yy", new_uuid_v4(), "2024-05-01T10:00:00Z", new_uuid_v4(), card);
    const std::string stream = std::string("a\0d1\0ab\0d3\0b\0d2\0\xc3\xa9\0d4\0yy\0zz\0", 28);
    EXPECT_EQ(log_digest(c()), sha256_hex(stream));
    EXPECT_EQ(confirmation_digests(c()), (std::set<std::string>{"yy", "zz"}));
}

// The views' part that a read of every view gathers, damaged rows with the
// rest, gives the same digest as reading the table for it, also when the
// texts hashed run past the runs they are hashed in.
TEST_F(Feed, TheViewsPartGatheredByAWholeReadGivesTheSameLogDigest) {
    const auto gathered = [&]() -> std::optional<std::string> {
        ViewDigests rows;
        views_changed_since(c(), std::numeric_limits<std::int64_t>::min(), {}, &rows);
        auto part = rows.hashed();
        if (!part) return std::nullopt;
        return log_digest(c(), std::move(*part));
    };
    EXPECT_EQ(gathered(), log_digest(c()));  // an empty log

    std::vector<std::string> rows;
    for (int i = 2999; i >= 0; --i) {
        const std::string id = fmt::format("v{:05}", i);
        const std::string digest = std::string(64, static_cast<char>('a' + i % 6));
        rows.push_back(fmt::format("('{}','{{}}','{}')", id, digest));
    }
    c().execute_batch("INSERT INTO views(id,json,digest) VALUES " + fmt::format("{}", fmt::join(rows, ",")));
    const model::Confirmation card{"card_rcvd", {{"QSL_RCVD", "Y"}}, {}, std::nullopt};
    insert_confirmation(c(), "zz", new_uuid_v4(), "2024-05-01T10:00:00Z", new_uuid_v4(), card);
    std::string stream;
    for (int i = 0; i < 3000; ++i)
        stream += fmt::format("v{:05}", i) + '\0' + std::string(64, static_cast<char>('a' + i % 6)) + '\0';
    stream += std::string("zz\0", 3);
    EXPECT_EQ(log_digest(c()), sha256_hex(stream));
    EXPECT_EQ(gathered(), sha256_hex(stream));

    // A row whose id is no text leaves the part to the table's read, which
    // says what is wrong.
    c().execute_batch("INSERT INTO views(id,json,digest) VALUES (CAST(x'ff' AS TEXT),'{}','d')");
    EXPECT_EQ(gathered(), std::nullopt);
    EXPECT_NE(store::testing::error_of([&] { log_digest(c()); }), "no error");
}

TEST_F(Feed, StateCountsIgnoreUnknownStates) {
    EXPECT_EQ(view_state_counts(c()), (std::array<std::int64_t, 3>{0, 0, 0}));
    c().execute_batch(
        "INSERT INTO views(id,json,state) VALUES ('a','{}',0),('b','{}',1),('c','{}',2),('d','{}',2),"
        "('e','{}',3),('f','{}',-1)");
    EXPECT_EQ(view_state_counts(c()), (std::array<std::int64_t, 3>{1, 1, 2}));
    c().execute_batch("INSERT INTO views(id,json,state) VALUES ('g','{}','x')");
    EXPECT_NE(store::testing::error_of([&] { view_state_counts(c()); }), "no error");
}

}  // namespace
}  // namespace korvale::projection
