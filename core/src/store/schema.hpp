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
// texts, which a count over the table reads in full.
void add_missing_indexes(Connection& connection);

}  // namespace korvale::store
