/*
 * Checks the hash that sums up a logbook's state, against SHA-256 values fixed in advance. The
 * hash covers the context and twelve tables in a fixed order; ten go in row by row, while events
 * and views go in as hashes of buckets, each holding the keys that share their first two
 * characters. The rows of state_buckets cache those hashes: a writer marks the bucket of a changed
 * key as dirty, and compute_state_hash recomputes the dirty ones and stores the results in a
 * transaction of its own. A change without a mark is therefore not seen, which the helpers
 * insert_event and put_view take care of and insert_row does not.
 */
#include "projection/state_buckets.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "base/hash.hpp"
#include "store/rows.hpp"
#include "store/schema.hpp"
#include "support/empty_projection_db.hpp"
#include "support/error_of.hpp"

namespace korvale::projection {
namespace {

using korvale::testing_support::error_of;
using store::Connection;

// The expected hashes below were computed apart from this code, by a
// separate SHA-256 tool over the byte streams that the tests write out.

const store::Context kContext{*parse_uuid("0b4c2f56-7a11-4e21-9c3d-5a6b7c8d9e0f"),
                              "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"};
// Members in alphabetical order and no spaces: the hash depends on these exact bytes.
const std::string kContextJson = R"({"authority":"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c",)"
                                 R"("collection":"0b4c2f56-7a11-4e21-9c3d-5a6b7c8d9e0f"})";
// The names in hashing order, with no separator between them.
constexpr std::string_view kNames =
    "grantsrevocationspackslinkspresetssettingsroutesclaimspeer_claimsproofseventsviews";
// SHA-256 of kContextJson followed by kNames.
constexpr std::string_view kEmptyStateHash = "579da0d8cf7878a32a26648643eb731c223c743f63d26b0779f38f970a31b278";

// Two keys share bucket ab, 0f and 10 are neighbours across a change of the first digit, and ff is
// the last bucket, which has no two-digit successor.
const std::string kAb1 = "ab" + std::string(62, '0');
const std::string kAb2 = "ab" + std::string(62, '1');
const std::string kFf = "ff" + std::string(62, 'e');
const std::string k0f = "0f" + std::string(62, '9');
const std::string k10 = "10" + std::string(62, '0');
// Both views fall into bucket ab, so one bucket hash covers them both.
const std::string kView1 = "ab000000-0000-4000-8000-000000000001";
const std::string kView2 = "ab000000-0000-4000-8000-000000000002";
const std::string kDigest1(64, '1'), kDigest2(64, '2'), kDigest3(64, '3');

// Each value followed by one zero byte.
std::string z(std::string_view value) { return std::string(value) + '\0'; }

// A row whose id exists is left as it is, and no bucket is marked. The table name is formatted
// into the text because SQL cannot bind an identifier as a parameter.
void insert_row(Connection& c, std::string_view table, std::string_view id, std::string_view json) {
    store::exec_with_params(c, fmt::format("INSERT OR IGNORE INTO {}(id,json) VALUES (?,?)", table), id, json);
}

void insert_event(Connection& c, const std::string& digest) {
    // The row and its mark belong together. The whole digest is passed on; the bucket is taken
    // from its first two characters.
    insert_row(c, "events", digest, "{}");
    mark_bucket_dirty(c, kEventsTable, digest);
}

// For a known id only the digest is replaced. The json stays {}, which does no harm here, since a
// view enters the hash by id and digest.
void put_view(Connection& c, const std::string& id, const std::string& digest) {
    store::exec_with_params(c,
                            "INSERT INTO views(id,json,digest) VALUES (?,'{}',?) "
                            "ON CONFLICT(id) DO UPDATE SET digest=excluded.digest",
                            id, digest);
    mark_bucket_dirty(c, kViewsTable, id);
}

// optional_text keeps NULL, a dirty bucket, apart from the empty text, a bucket known to hold no
// rows. The fixed order lets the tests compare whole lists.
std::vector<StateBucket> buckets(Connection& c) {
    return store::collect_rows(c, "SELECT tbl, bucket, hash FROM state_buckets ORDER BY tbl, bucket", {},
                               [](const store::Statement& s) {
                                   return StateBucket{s.text(0), s.text(1), s.optional_text(2)};
                               });
}

class StateBuckets : public testing::ProjectionDatabase {};

TEST_F(StateBuckets, EmptyLogbookHashesTheContextFollowedByTheTwelveNames) {
    // Checks the constants against each other first, so that a failure on the next line points to
    // compute_state_hash.
    EXPECT_EQ(sha256_hex(kContextJson + std::string(kNames)), kEmptyStateHash);
    EXPECT_EQ(compute_state_hash(c_, kContext), kEmptyStateHash);
    // Nothing was marked, so nothing was cached: a bucket without a row in state_buckets counts as
    // empty.
    EXPECT_TRUE(buckets(c_).empty());

    reset_state_buckets(c_);
    auto rows = buckets(c_);
    ASSERT_EQ(rows.size(), 512u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The first 256 rows are events, the rest views, each counting from 00 to ff. Row 300 is
        // views with 300 % 256 = 44, bucket 2c.
        const StateBucket expected{i < 256 ? "events" : "views", fmt::format("{:02x}", i % 256), std::nullopt};
        ASSERT_EQ(rows[i], expected) << i;
    }
    // Every bucket is recomputed to the empty text and adds nothing.
    EXPECT_EQ(compute_state_hash(c_, kContext), kEmptyStateHash);
    for (const StateBucket& b : buckets(c_)) ASSERT_EQ(b.hash, "") << b.tbl << " " << b.bucket;
}

TEST_F(StateBuckets, StreamCoversEveryTableInItsFixedOrder) {
    // g2 goes in before g1, while the stream below has g1 first: rows are hashed by id, not in the
    // order they were written.
    insert_row(c_, "grants", "g2", R"({"b":2})");
    insert_row(c_, "grants", "g1", R"({"a":1})");
    insert_row(c_, "revocations", "r1", R"({"r":1})");
    insert_row(c_, "packs", "p1", "{}");
    insert_row(c_, "presets", "pr1", "{}");
    insert_row(c_, "claims", "c1", "{}");
    insert_row(c_, "proofs", "f1", "{}");
    insert_row(c_, "peers", "not-hashed", "{}");  // not one of the twelve
    // Shuffled on purpose, since neither the rows in a bucket nor the buckets themselves may
    // depend on the order of arrival.
    for (const auto& d : {kFf, kAb2, k10, kAb1, k0f}) insert_event(c_, d);
    put_view(c_, kView2, kDigest2);
    put_view(c_, kView1, kDigest1);
    mark_bucket_dirty(c_, kEventsTable, "cc");  // a range without rows

    // Bucket streams: id 00 digest 00 per view, id 00 00 per event.
    const std::string hab = "3a35ea2926407a80d12017dc14f26374dff1db6d685b86f5b9a35174c294cbfb";
    const std::string h0f = "8b43ac4792bb73d37c7d91e1cf1aa77a6a475a0e2d5195083c462958efa04d4a";
    const std::string h10 = "dda755d6afa62fdae93c2e263a4787038b3da69e2fba5a2d2a14891ef41f2939";
    const std::string hff = "c242e126098c78c67766d01ab0caa865e03296054a9c68bf4850fc486dd1fef5";
    const std::string hv = "a6dc8f391821882d8b2f146ea40449f829530b9ddce143309c537e09ea418a39";
    // Spells out the two buckets that hold more than one row. An event adds its digest and an
    // empty second field, a view its id and digest.
    EXPECT_EQ(sha256_hex(z(kAb1) + z("") + z(kAb2) + z("")), hab);
    EXPECT_EQ(sha256_hex(z(kView1) + z(kDigest1) + z(kView2) + z(kDigest2)), hv);

    // A table without rows still adds its name, as links and settings do here. Bucket cc was
    // marked but is empty, so it is missing from the stream.
    const std::string stream = kContextJson                                                                       //
                               + "grants" + z("g1") + z(R"({"a":1})") + z("g2") + z(R"({"b":2})")                 //
                               + "revocations" + z("r1") + z(R"({"r":1})")                                        //
                               + "packs" + z("p1") + "links" + "presets" + z("pr1")                               //
                               + "settings" + "routes" + "claims" + z("c1") + "peer_claims" + "proofs" + z("f1")  //
                               + "events" + z("0f") + z(h0f) + z("10") + z(h10) + z("ab") + z(hab)                //
                               + z("ff") + z(hff)                                                                 //
                               + "views" + z("ab") + z(hv);
    const std::string expected = "46c4245adea4b5ff0349742cdd42b7cec2a06044b1237d976aaf0943b317cc6a";
    // The stream written out above is checked before the code is, which tells a mistake in the
    // test from one in the hashing.
    EXPECT_EQ(sha256_hex(stream), expected);
    EXPECT_EQ(compute_state_hash(c_, kContext), expected);

    // Each marked bucket now has a value, cc the empty text, so the next call has nothing to
    // recompute.
    const std::vector<StateBucket> clean{{"events", "0f", h0f}, {"events", "10", h10}, {"events", "ab", hab},
                                         {"events", "cc", ""},  {"events", "ff", hff}, {"views", "ab", hv}};
    EXPECT_EQ(buckets(c_), clean);
    EXPECT_FALSE(c_.in_transaction());
}

TEST_F(StateBuckets, BucketRangesAndInvalidBuckets) {
    // Written without marks: bucket_hash reads the table itself and needs no row in state_buckets.
    for (const auto& d : {kFf, kAb1, k10, k0f}) insert_row(c_, "events", d, "{}");
    const std::string h0f = "8b43ac4792bb73d37c7d91e1cf1aa77a6a475a0e2d5195083c462958efa04d4a";
    const std::string hff = "c242e126098c78c67766d01ab0caa865e03296054a9c68bf4850fc486dd1fef5";
    struct Case {
        std::string_view bucket;
        std::string expected;  // hash, or the error text
    };
    // A bucket is read as a hexadecimal number, and the range ends before the next number written
    // with two digits. So f is 15, its range ends at 10, and as text 10 comes before f.
    const Case cases[] = {
        {"0f", h0f},  // [0f, 10): the 10... digest stays out
        {"ff", hff},  // [ff, g)
        {"0F", h0f},  // the lower bound is the text as given: [0F, 10)
        {"0e", ""},   // no row: the empty text, not the hash of nothing
        {"f", ""},    // [f, 10) holds nothing
        {"zz", "invalid bucket zz"},
        {"", "invalid bucket "},
        {"100", "invalid bucket 100"},  // above 255
        {"+1", "invalid bucket +1"},
        {"-1", "invalid bucket -1"},
        {" 1", "invalid bucket  1"},
    };
    for (const Case& c : cases) {
        std::string got;
        const std::string error = error_of([&] { got = bucket_hash(c_, kEventsTable, c.bucket); });
        // error_of gives "no error" when nothing was thrown; only then is the hash compared.
        EXPECT_EQ(error == "no error" ? got : error, c.expected) << c.bucket;
    }
    // grants is a table of the state hash, but only events and views have buckets. The bucket 00
    // is valid, so the refusal is about the table name.
    EXPECT_EQ(error_of([&] { bucket_hash(c_, "grants", "00"); }), "invalid bucket table grants");
    EXPECT_EQ(error_of([&] { mark_bucket_dirty(c_, "events; --", "00"); }), "invalid bucket table events; --");
}

TEST_F(StateBuckets, DirtyMarksBecomeCleanAndAnEmptiedRangeCountsAsNone) {
    insert_event(c_, kAb1);
    mark_bucket_dirty(c_, kEventsTable, kAb1);  // marking twice keeps one row
    // The range of a runs from a to 0b, which holds nothing as text, so its hash becomes the empty
    // text below.
    mark_bucket_dirty(c_, kViewsTable, "a");    // a short key is its own bucket
    EXPECT_EQ(buckets(c_), (std::vector<StateBucket>{{"events", "ab", std::nullopt}, {"views", "a", std::nullopt}}));
    const std::string with_event = compute_state_hash(c_, kContext);
    EXPECT_NE(with_event, kEmptyStateHash);
    EXPECT_EQ(buckets(c_),
              (std::vector<StateBucket>{{"events", "ab", sha256_hex(z(kAb1) + z(""))}, {"views", "a", ""}}));

    c_.execute_batch("DELETE FROM events");
    // The delete itself marks nothing. Without this line the cached hash of ab would still count
    // the event.
    mark_bucket_dirty(c_, kEventsTable, kAb1);
    EXPECT_EQ(compute_state_hash(c_, kContext), kEmptyStateHash);
    EXPECT_EQ(buckets(c_), (std::vector<StateBucket>{{"events", "ab", ""}, {"views", "a", ""}}));

    // A clean row is not rescanned: a row written behind the marks' back
    // stays unseen until its bucket is marked.
    insert_row(c_, "events", kAb1, "{}");
    EXPECT_EQ(compute_state_hash(c_, kContext), kEmptyStateHash);
    mark_bucket_dirty(c_, kEventsTable, kAb1);
    EXPECT_EQ(compute_state_hash(c_, kContext), with_event);
}

TEST_F(StateBuckets, ChangedViewDigestChangesTheHashAndAStoredEventAgainDoesNot) {
    put_view(c_, kView1, kDigest1);
    put_view(c_, kView2, kDigest2);
    insert_event(c_, kFf);
    const std::string before = compute_state_hash(c_, kContext);

    // insert_event marks the bucket even though the row was ignored, so its hash is worked out
    // once more.
    insert_event(c_, kFf);  // already stored: ignored, bucket recomputed to the same hash
    EXPECT_EQ(compute_state_hash(c_, kContext), before);

    put_view(c_, kView1, kDigest3);  // same id, new digest
    const std::string after = compute_state_hash(c_, kContext);
    EXPECT_NE(after, before);
    const std::string hv2 = "1e7a0d33437727373d2dfbbe1713f46caa9446b07e00e5babe405bad62a8e5d7";
    // View 1 has the new digest and view 2 its old one: a change to one view renews the hash of
    // the whole bucket.
    EXPECT_EQ(sha256_hex(z(kView1) + z(kDigest3) + z(kView2) + z(kDigest2)), hv2);
    EXPECT_EQ(bucket_hash(c_, kViewsTable, "ab"), hv2);
}

TEST_F(StateBuckets, AFailureRollsBackEveryRecomputedBucket) {
    // Two valid dirty buckets, whose new hashes must not survive the failures below.
    insert_event(c_, kAb1);
    insert_event(c_, kFf);
    struct Case {
        std::string_view sql;
        std::string_view error;
    };
    const Case cases[] = {
        {"INSERT INTO state_buckets VALUES ('events','zz',NULL)", "invalid bucket zz"},
        {"INSERT INTO state_buckets VALUES ('grants','zz',NULL)", "invalid bucket table grants"},
        // Read after the buckets, so the recomputed ones are rolled back too.
        {"INSERT INTO grants VALUES ('g', X'00')", "invalid column type BLOB at index: 1, name: json (expected TEXT)"},
    };
    for (const Case& c : cases) {
        c_.execute_batch(c.sql);
        EXPECT_EQ(error_of([&] { compute_state_hash(c_, kContext); }), c.error) << c.sql;
        EXPECT_FALSE(c_.in_transaction());
        // All buckets are still dirty, including the valid ones that could have been recomputed
        // before the error.
        for (const StateBucket& b : buckets(c_)) EXPECT_EQ(b.hash, std::nullopt) << c.sql << " " << b.bucket;
        // Removes the bad row, so that the next case starts again from the same two dirty buckets.
        c_.execute_batch("DELETE FROM state_buckets WHERE bucket='zz'; DELETE FROM grants");
    }
    // After the failures the same connection can compute the hash, and the events that stayed
    // dirty are counted.
    EXPECT_NE(compute_state_hash(c_, kContext), kEmptyStateHash);
}

TEST_F(StateBuckets, RunsInItsOwnWriteTransaction) {
    insert_event(c_, kAb1);
    // Inside the caller's transaction it cannot begin its own.
    c_.execute_batch("BEGIN");
    EXPECT_EQ(error_of([&] { compute_state_hash(c_, kContext); }), "cannot start a transaction within a transaction");
    c_.execute_batch("ROLLBACK");

    // Another connection holding the write lock: the lock error, nothing written.
    Connection other = Connection::open(dir_ / "korvale.sqlite3", Connection::Mode::read_write);
    other.execute_batch("BEGIN IMMEDIATE");
    // With no waiting time the lock error comes at once, while the other connection still holds
    // the lock.
    sqlite3_busy_timeout(c_.handle(), 0);
    EXPECT_EQ(error_of([&] { compute_state_hash(c_, kContext); }), "database is locked");
    other.execute_batch("ROLLBACK");
    // The mark is still there, so a later call would pick the bucket up.
    EXPECT_EQ(buckets(c_), (std::vector<StateBucket>{{"events", "ab", std::nullopt}}));
}

TEST_F(StateBuckets, SameRowsGiveTheSameHashWhateverTheOrderAndMarkHistory) {
    const std::vector<std::string> events{kAb1, kAb2, kFf, k0f, k10};
    const std::vector<std::pair<std::string, std::string>> views{{kView1, kDigest1}, {kView2, kDigest2}};

    // One store: rows one by one, hashing in between, a reset on the way.
    for (const auto& d : events) {
        insert_event(c_, d);
        // The result is not needed; the call leaves clean buckets behind, which the next insert
        // has to mark again.
        compute_state_hash(c_, kContext);
    }
    // Leaves 512 dirty rows, while the second store has rows only for the buckets it marks. That
    // difference must not show in the hash.
    reset_state_buckets(c_);
    for (const auto& [id, digest] : views) put_view(c_, id, digest);
    const std::string first = compute_state_hash(c_, kContext);

    // The other: reverse order, a passing view digest, marked once at the end.
    Connection second = [&] {
        store::testing::make_fixture(dir_ / "second.sqlite3", "", 0);
        Connection c = Connection::open(dir_ / "second.sqlite3", Connection::Mode::read_write);
        c.execute_batch(store::kConnectionPragmas);
        // The tables of the schema are created before add_projection_tables adds those of the
        // projection.
        c.execute_batch(store::kCreationScript);
        add_projection_tables(c);
        return c;
    }();
    put_view(second, kView2, kDigest3);
    // Caches a hash made with the passing digest. The put_view below has to replace both the
    // digest and that hash.
    compute_state_hash(second, kContext);
    for (auto it = views.rbegin(); it != views.rend(); ++it) put_view(second, it->first, it->second);
    for (auto it = events.rbegin(); it != events.rend(); ++it) insert_row(second, "events", *it, "{}");
    // The marks may come after the rows, as long as they are set before the hash is computed.
    for (const auto& d : events) mark_bucket_dirty(second, kEventsTable, d);
    EXPECT_EQ(compute_state_hash(second, kContext), first);
    // The same rows and collection under another authority: the context is part of the hash, so
    // logbooks with equal contents can still differ.
    EXPECT_NE(compute_state_hash(second, store::Context{kContext.collection, "other"}), first);
}

}  // namespace
}  // namespace korvale::projection
