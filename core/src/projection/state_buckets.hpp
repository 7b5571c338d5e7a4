#pragma once
// Bucketed hashes of the two large replicated tables (events, views) and the
// state hash two devices compare after a sync. A bucket holds the rows whose
// id begins with its two characters; table state_buckets keeps one row per
// bucket: hash NULL while dirty, '' for an empty range, else 64 hex digits.
// Every value that enters a hash is followed by one zero byte; the tests in
// core/tests/projection/state_buckets_test.cpp write the streams out byte by
// byte.
#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "store/context.hpp"
#include "store/sqlite.hpp"

namespace korvale::projection {

// One row of state_buckets.
struct StateBucket {
    std::string tbl;                  // "events" or "views"
    std::string bucket;               // "00".."ff"
    std::optional<std::string> hash;  // none: dirty
    bool operator==(const StateBucket&) const = default;
};

inline constexpr std::string_view kEventsTable = "events";
inline constexpr std::string_view kViewsTable = "views";

// Marks the bucket of `key` (its first two bytes, or all of a shorter key)
// dirty, creating its row if needed. Runs inside the caller's transaction.
// A table other than events or views is refused.
void mark_bucket_dirty(store::Connection& connection, std::string_view tbl, std::string_view key);

// The buckets a write changed, gathered while it runs and marked dirty once
// at its end: a bucket is the first two hex digits of a row's id.
class DirtyBuckets {
public:
    // `key`: an event digest or a view id as text; refused unless hex.
    void add(std::string_view tbl, std::string_view key);
    void add(std::string_view tbl, const Uuid& id);
    // Events before views, each in bucket order.
    void mark(store::Connection& connection) const;

private:
    std::bitset<256>& of(std::string_view tbl);

    std::bitset<256> events_, views_;
};

// Replaces every bucket row by the 512 buckets 00..ff of events and views,
// all dirty. Runs inside the caller's transaction.
void reset_state_buckets(store::Connection& connection);

// The hash of the rows of `tbl` whose id lies in [bucket, bucket + 1):
// SHA-256 over id 00 second 00 per row in id order, where second is the
// view's digest for views and empty for events; '' when the range is empty.
// "invalid bucket {}" when the bucket is not a hex number up to 255.
std::string bucket_hash(store::Connection& connection, std::string_view tbl, std::string_view bucket);

// Appends the (bucket, hash) pairs of the clean, non-empty buckets of `tbl`
// in bucket order.
void bucket_hashes(store::Connection& connection, std::string_view tbl,
                   std::vector<std::pair<std::string, std::string>>& out);

// In its own BEGIN IMMEDIATE: recomputes every dirty bucket, then hashes the
// context's canonical JSON, grants and revocations (id and json), the ids of
// the eight other signed-record tables and the bucket hashes of events and
// views; commits and returns 64 lower-case hex digits. On failure nothing
// stays written. Must not be called inside an open transaction.
std::string compute_state_hash(store::Connection& connection, const store::Context& context);

}  // namespace korvale::projection
