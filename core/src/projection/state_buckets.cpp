/*
 * Computes one hash over the replicated state without reading all events and views each time.
 * Their rows are split into 256 buckets by the first two hex digits of the id, and state_buckets
 * keeps a hash for each bucket, NULL while it is dirty. Writers mark the buckets they touch;
 * compute_state_hash rehashes the dirty ones, then folds the context, the other tables and the
 * bucket hashes into the result. A write to events or views that marks no bucket would go
 * unnoticed by the state hash.
 */
#include "projection/state_buckets.hpp"

#include <fmt/format.h>

#include <array>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"
#include "json/json.hpp"
#include "store/page_cache.hpp"
#include "store/rows.hpp"

namespace korvale::projection {
namespace {

using store::bind_texts;
using store::Connection;
using store::Statement;

// The twelve tables in the order they enter the state hash.
constexpr std::array<std::string_view, 2> kAuthorityTables{"grants", "revocations"};
// These tables contribute only their ids, while the authority tables add the json as well. A
// changed json under the same id therefore does not alter the state hash here.
constexpr std::array<std::string_view, 8> kIdTables{"packs",  "links",  "presets",     "settings",
                                                    "routes", "claims", "peer_claims", "proofs"};
constexpr std::array<std::string_view, 2> kBucketedTables{kEventsTable, kViewsTable};

// The length is given because a string_view built from the literal alone would stop at the zero
// byte and be empty.
constexpr std::string_view kZero("\0", 1);

// Table names are formatted into statements, so only the two bucketed ones
// pass, whatever a stored bucket row says.
void check_bucketed_table(std::string_view tbl) {
    if (tbl != kEventsTable && tbl != kViewsTable) throw Error(fmt::format("invalid bucket table {}", tbl));
}

// A non-empty run of hex digits of either case whose value is at most 255.
int bucket_value(std::string_view bucket) {
    if (bucket.empty()) throw Error(fmt::format("invalid bucket {}", bucket));
    int value = 0;
    for (char c : bucket) {
        const int digit = hex_digit_value(static_cast<unsigned char>(c));
        if (digit < 0) throw Error(fmt::format("invalid bucket {}", bucket));
        value = value * 16 + digit;
        // Checked after each digit, so the value cannot overflow however long the input is: ff
        // gives 15 * 16 + 15 = 255, 100 reaches 256 and is refused, 0ff passes.
        if (value > 255) throw Error(fmt::format("invalid bucket {}", bucket));
    }
    return value;
}

// The zero byte ends each value; without it the pairs ab, c and a, bc would feed the same bytes.
void feed(Sha256& hash, std::string_view value) {
    hash.update(value);
    hash.update(kZero);
}

}  // namespace

// A bucket that has no row yet gets one, already dirty.
void mark_bucket_dirty(Connection& connection, std::string_view tbl, std::string_view key) {
    check_bucketed_table(tbl);
    Statement stmt(connection,
                   "INSERT INTO state_buckets(tbl,bucket,hash) VALUES (?,?,NULL)\n"
                   "         ON CONFLICT(tbl,bucket) DO UPDATE SET hash=NULL");
    bind_texts(stmt, {tbl, key.substr(0, 2)});
    stmt.step();
}

std::bitset<256>& DirtyBuckets::of(std::string_view tbl) {
    check_bucketed_table(tbl);
    return tbl == kEventsTable ? events_ : views_;
}

// A key starting with 3f sets bit 63. bucket_value throws on an empty or non-hex prefix and
// returns at most 255, so the index fits the bitset.
void DirtyBuckets::add(std::string_view tbl, std::string_view key) {
    of(tbl).set(static_cast<std::size_t>(bucket_value(key.substr(0, 2))));
}

// The first byte of the id is what the first two hex digits of its text spell, so both overloads
// pick the same bucket.
void DirtyBuckets::add(std::string_view tbl, const Uuid& id) { of(tbl).set(id.bytes[0]); }

// However many keys were added, each bucket is written once. The two-digit lowercase form, 05 for
// 5, matches the rows reset_state_buckets creates.
void DirtyBuckets::mark(Connection& connection) const {
    for (const auto& [tbl, bits] : {std::pair{kEventsTable, &events_}, std::pair{kViewsTable, &views_}})
        for (std::size_t value = 0; value < bits->size(); ++value)
            if (bits->test(value)) mark_bucket_dirty(connection, tbl, fmt::format("{:02x}", value));
}

// Leaves 2 * 256 = 512 rows with a NULL hash, so the next compute_state_hash goes through both
// tables in full.
void reset_state_buckets(Connection& connection) {
    connection.execute_batch("DELETE FROM state_buckets");
    Statement insert(connection, "INSERT INTO state_buckets(tbl,bucket,hash) VALUES (?,?,NULL)");
    for (std::string_view tbl : kBucketedTables) {
        for (int value = 0; value < 256; ++value) {
            const std::string bucket = fmt::format("{:02x}", value);
            insert.reset();
            bind_texts(insert, {tbl, bucket});
            insert.step();
        }
    }
}

// Rows enter in id order, so the hash does not depend on when they were inserted. The range is a
// text comparison: bucket 3f covers ids from 3f up to, but not including, 40.
std::string bucket_hash(Connection& connection, std::string_view tbl, std::string_view bucket) {
    check_bucketed_table(tbl);
    const int value = bucket_value(bucket);
    // "g" sorts after every hex digit, so [ff, g) closes the last range.
    const std::string upper = value == 255 ? std::string("g") : fmt::format("{:02x}", value + 1);
    // An event's id is already the digest of its text, so it needs no second column; the constant
    // keeps the two-column read below the same for both tables.
    const std::string_view second = tbl == kViewsTable ? "digest" : "''";
    Statement stmt(connection, fmt::format("SELECT id, {} FROM {} WHERE id >= ? AND id < ? ORDER BY id", second, tbl));
    bind_texts(stmt, {bucket, upper});
    Sha256 hash;
    bool any = false;
    while (stmt.step()) {
        feed(hash, stmt.text(0));
        feed(hash, stmt.text(1));
        any = true;
    }
    // An empty bucket yields an empty string, not NULL: it is no longer dirty, yet bucket_hashes
    // skips it, so it adds as little to the state hash as a bucket without a row.
    if (!any) return {};
    const Digest digest = hash.finish();
    return hex_encode(ByteView(digest));
}

void bucket_hashes(Connection& connection, std::string_view tbl,
                   std::vector<std::pair<std::string, std::string>>& out) {
    // Dirty rows are dropped too, since comparing NULL with != is not true in SQL; the hashes have
    // to be refreshed before this call. Pairs are appended to out, which is not cleared.
    Statement stmt(connection, "SELECT bucket, hash FROM state_buckets WHERE tbl=? AND hash != '' ORDER BY bucket");
    bind_texts(stmt, {tbl});
    while (stmt.step()) out.emplace_back(stmt.text(0), stmt.text(1));
}

std::string compute_state_hash(Connection& connection, const store::Context& context) {
    const store::MappedReads mapped(connection);
    // An immediate transaction takes the write lock up front, so no other connection can write
    // between the refresh of the buckets and the reads that follow.
    store::Transaction transaction(connection, store::Transaction::Kind::immediate);

    // The list is complete before the first update, because the UPDATE changes the very column
    // this SELECT filters on.
    std::vector<StateBucket> dirty;
    {
        Statement stmt(connection, "SELECT tbl, bucket FROM state_buckets WHERE hash IS NULL");
        while (stmt.step()) dirty.push_back({stmt.text(0), stmt.text(1), std::nullopt});
    }
    {
        Statement update(connection, "UPDATE state_buckets SET hash=? WHERE tbl=? AND bucket=?");
        for (const StateBucket& b : dirty) {
            const std::string h = bucket_hash(connection, b.tbl, b.bucket);
            update.reset();
            bind_texts(update, {h, b.tbl, b.bucket});
            update.step();
        }
    }

    Sha256 hash;
    hash.update(json::to_canonical(context));
    // Each table's name goes in ahead of its rows, so the same id counts differently in different
    // tables. The ORDER BY makes equal contents give equal hashes whatever the insertion order.
    for (std::string_view tbl : kAuthorityTables) {
        hash.update(tbl);
        Statement stmt(connection, fmt::format("SELECT id, json FROM {} ORDER BY id", tbl));
        while (stmt.step()) {
            feed(hash, stmt.text(0));
            feed(hash, stmt.text(1));
        }
    }
    for (std::string_view tbl : kIdTables) {
        hash.update(tbl);
        Statement stmt(connection, fmt::format("SELECT id FROM {} ORDER BY id", tbl));
        while (stmt.step()) feed(hash, stmt.text(0));
    }
    for (std::string_view tbl : kBucketedTables) {
        hash.update(tbl);
        std::vector<std::pair<std::string, std::string>> pairs;
        bucket_hashes(connection, tbl, pairs);
        for (const auto& [bucket, h] : pairs) {
            feed(hash, bucket);
            feed(hash, h);
        }
    }
    const Digest digest = hash.finish();
    std::string result = hex_encode(ByteView(digest));
    // Committing keeps the refreshed bucket hashes, so the next call rehashes only the buckets
    // dirtied since.
    transaction.commit();
    return result;
}

}  // namespace korvale::projection
