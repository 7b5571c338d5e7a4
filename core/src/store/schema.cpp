#include "store/schema.hpp"

#include <string>
#include <vector>

#include "base/error.hpp"

namespace korvale::store {

const std::string_view kConnectionPragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
    "PRAGMA secure_delete=ON; PRAGMA cache_size=-32768; PRAGMA temp_store=MEMORY;";

const std::string_view kCreationScript =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE meta (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE grants (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE revocations (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE events (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE packs (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE views (id TEXT PRIMARY KEY, json TEXT NOT NULL, digest TEXT NOT NULL DEFAULT '', "
    "state INTEGER NOT NULL DEFAULT 0, changed INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE invites (token_hash TEXT PRIMARY KEY, expires INTEGER NOT NULL, used_by TEXT);"
    "CREATE TABLE peers (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE claims (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE peer_claims (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE peer_links (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE proofs (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE links (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE peer_sync (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE presets (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE settings (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE routes (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "PRAGMA user_version=11; COMMIT;";

const std::string_view kProjectionScript =
    "CREATE TABLE IF NOT EXISTS nodes (digest TEXT PRIMARY KEY, device_id TEXT NOT NULL, "
    "sequence INTEGER NOT NULL, previous TEXT, entity_id TEXT NOT NULL, event_id TEXT NOT NULL, "
    "parents TEXT NOT NULL, kind TEXT NOT NULL, creation INTEGER NOT NULL, stub INTEGER NOT NULL, "
    "valid INTEGER NOT NULL, refused INTEGER NOT NULL, ord INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS nodes_position ON nodes(device_id, sequence);"
    "CREATE UNIQUE INDEX IF NOT EXISTS nodes_event ON nodes(event_id);"
    "CREATE INDEX IF NOT EXISTS nodes_entity ON nodes(entity_id);"
    "CREATE UNIQUE INDEX IF NOT EXISTS nodes_root ON nodes(entity_id) "
    "WHERE parents = '[]' AND kind != 'confirm';"
    "CREATE UNIQUE INDEX IF NOT EXISTS nodes_order ON nodes(ord);"
    "CREATE INDEX IF NOT EXISTS views_changed ON views(changed);"
    "CREATE INDEX IF NOT EXISTS views_state ON views(state);"
    "CREATE TABLE IF NOT EXISTS state_buckets (tbl TEXT NOT NULL, bucket TEXT NOT NULL, hash TEXT, "
    "PRIMARY KEY (tbl, bucket));";

const std::string_view kConfirmationScript =
    "CREATE TABLE IF NOT EXISTS confirmations (digest TEXT PRIMARY KEY, qso TEXT NOT NULL, "
    "channel TEXT NOT NULL, timestamp TEXT NOT NULL, device TEXT NOT NULL, json TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS confirmations_qso ON confirmations(qso);";

int read_user_version(Connection& connection) {
    Statement stmt(connection, "PRAGMA user_version");
    if (!stmt.step()) throw Error("Query returned no rows");
    return static_cast<int>(stmt.integer(0));
}

namespace {

void add_table_step(Connection& connection, std::string_view table, int next) {
    std::string batch = "BEGIN IMMEDIATE;CREATE TABLE IF NOT EXISTS ";
    batch += table;
    batch += " (id TEXT PRIMARY KEY, json TEXT NOT NULL);PRAGMA user_version=";
    batch += std::to_string(next);
    batch += "; COMMIT;";
    connection.execute_batch(batch);
}

bool views_has_digest(Connection& connection) {
    Statement stmt(connection, "SELECT name FROM pragma_table_info('views')");
    while (stmt.step()) {
        if (stmt.text(0) == "digest") return true;
    }
    return false;
}

void migrate_to_10(Connection& connection, const RebuildHook& rebuild) {
    Transaction tx(connection, Transaction::Kind::deferred);
    if (!views_has_digest(connection)) {
        connection.execute_batch(
            "ALTER TABLE views ADD COLUMN digest TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE views ADD COLUMN state INTEGER NOT NULL DEFAULT 0;"
            "ALTER TABLE views ADD COLUMN changed INTEGER NOT NULL DEFAULT 0;");
    }
    connection.execute_batch(kProjectionScript);
    // The rebuild writes confirmation rows too, and that table would
    // otherwise only come with the step to 11.
    connection.execute_batch(kConfirmationScript);
    if (rebuild) rebuild(connection);
    connection.execute_batch("PRAGMA user_version=10;");
    tx.commit();
}

void migrate_to_11(Connection& connection) {
    Transaction tx(connection, Transaction::Kind::deferred);
    connection.execute_batch("DROP INDEX IF EXISTS nodes_root;");
    connection.execute_batch(kProjectionScript);
    connection.execute_batch(kConfirmationScript);
    connection.execute_batch("PRAGMA user_version=11;");
    tx.commit();
}

}  // namespace

void add_missing_indexes(Connection& connection) {
    Statement present(connection, "SELECT 1 FROM sqlite_master WHERE type='index' AND name='views_state'");
    if (present.step()) return;
    present.reset();
    connection.execute_batch("CREATE INDEX IF NOT EXISTS views_state ON views(state);");
}

void migrate(Connection& connection, int version, const RebuildHook& rebuild) {
    if (version <= 6) add_table_step(connection, "presets", 7);
    if (version <= 7) add_table_step(connection, "settings", 8);
    if (version <= 8) add_table_step(connection, "routes", 9);
    if (version <= 9) migrate_to_10(connection, rebuild);
    if (version <= 10) migrate_to_11(connection);
}

}  // namespace korvale::store
