#pragma once
// The logbook database schema at version 11 and the step-by-step
// migrations from versions 6 to 10.
#include <functional>
#include <string_view>

#include "store/sqlite.hpp"

namespace korvale::store {

inline constexpr int kSchemaVersion = 11;
inline constexpr int kOldestMigratableVersion = 6;

// The seventeen tables, in one BEGIN IMMEDIATE ... COMMIT, ending at 11.
extern const std::string_view kCreationScript;
// nodes, its indexes and state_buckets; repeatable.
extern const std::string_view kProjectionScript;
// confirmations and its index; repeatable.
extern const std::string_view kConfirmationScript;
// journal mode, sync, foreign keys, secure delete, cache, temp store.
extern const std::string_view kConnectionPragmas;

// Rebuilds the projection inside the migration's open transaction when the
// logbook has a readable context; does nothing otherwise.
using RebuildHook = std::function<void(Connection&)>;

// Migrates a database read at `version` (6..11) up to 11. Each step commits
// its own version; the first failure is thrown.
void migrate(Connection& connection, int version, const RebuildHook& rebuild);

// PRAGMA user_version.
int read_user_version(Connection& connection);

// The indexes a database of the current version came without, made once:
// views_state lets the log's counts by state be read without the views'
// texts, which a count over the table reads in full; the columns of the
// views' time order and their indexes let the newest contacts be read
// without every text (add_view_order_columns).
void add_missing_indexes(Connection& connection);

// Adds to table views, once, what the newest-first order of the live
// contacts needs of each row without its text: `content` (1 when the first
// variant carries a contact, a put or restore), that contact's `start_utc`,
// and `start_digest`, the digest of the text they were read from; with an
// index in that order (contacts without content first, then the later
// start, then the larger id), and one of the rows whose columns were not
// made from their text (written by a writer that knows no such columns, or
// a text SQL cannot read), which readers of the order judge from their
// texts. Columns it adds start empty (fill_view_order_columns fills them);
// the caller holds the transaction.
void add_view_order_columns(Connection& connection);
// Fills the order columns of the rows whose columns were not made from
// their text, where SQL can read it: inside the caller's transaction, or
// else a step of rows per transaction of its own.
void fill_view_order_columns(Connection& connection);

// The live rows in that order: id, json, digest, content, start_utc, and
// whether the columns were made from the text.
extern const std::string_view kNewestLiveViews;
// The live rows whose columns were not made from their text: json, digest.
extern const std::string_view kUnorderedLiveViews;

}  // namespace korvale::store
