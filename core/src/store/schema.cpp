/*
 * Holds the database's SQL as scripts and brings an opened database forward. migrate climbs one
 * version at a time, and each step writes its user_version together with the change it stands for.
 * add_missing_indexes covers what the version number does not record and finds it by index name.
 * The columns content, start_utc and start_digest act as a cache of each view's text: they are
 * current while start_digest equals digest, and fill_view_order_columns works on the rows where it
 * does not.
 */
#include "store/schema.hpp"

#include <string>
#include <vector>

#include "base/error.hpp"

namespace korvale::store {

// A negative cache_size counts KiB, so -32768 asks for 32 MiB. WAL mode stays with the database
// file, but the other settings belong to the connection and must be set on each new one. They have
// to run outside a transaction, where foreign_keys would be silently ignored.
const std::string_view kConnectionPragmas =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; "
    "PRAGMA secure_delete=ON; PRAGMA cache_size=-32768; PRAGMA temp_store=MEMORY;";

// The version is set inside the same transaction as the tables, so an interrupted creation leaves
// neither. The script begins its own transaction and therefore cannot run inside another. The
// order columns of views are not part of it; add_view_order_columns brings them.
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

// The indexes also enforce rules: one node per device and sequence, one per event, one per ord,
// and at most one node per entity that has no parents and is not of kind 'confirm'. IF NOT EXISTS
// looks at the name alone, so a changed index definition takes effect only after the old index is
// dropped. The views indexes need the columns changed and state to exist already.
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

namespace {

bool has_column(Connection& connection, std::string_view table, std::string_view column) {
    Statement stmt(connection, "SELECT 1 FROM pragma_table_info(?) WHERE name=?");
    stmt.bind(1, table);
    stmt.bind(2, column);
    return stmt.step();
}

}  // namespace

// The sort uses the raw content column, not the ifnull value, and SQLite puts NULL first in
// ascending order: unfilled rows lead, then content 0, then 1. With state fixed, the sort matches
// the index views_newest, so no separate sort is needed. IS gives 0 or 1 even when start_digest is
// NULL, where = would give NULL.
const std::string_view kNewestLiveViews =
    "SELECT CAST(id AS TEXT), CAST(json AS TEXT), CAST(digest AS TEXT), ifnull(content, -1), "
    "ifnull(start_utc, ''), start_digest IS digest FROM views WHERE state=0 ORDER BY content, start_utc DESC, id DESC";
// IS NOT also matches rows whose start_digest is still NULL. The condition is worded as in the
// partial index views_unordered, which is what lets SQLite use that index here.
const std::string_view kUnorderedLiveViews =
    "SELECT CAST(json AS TEXT), CAST(digest AS TEXT) FROM views WHERE start_digest IS NOT digest AND state=0";

// What the time order reads of a view's text, as SQL reads it: the first
// variant's kind, and its contact's start.
#define KORVALE_FIRST_KIND "json_extract(json,'$.variants[0].change.kind') IN ('put','restore')"
#define KORVALE_FIRST_START "json_extract(json,'$.variants[0].change.qso.start_utc')"

// The rows whose columns were not made from their text and whose text SQL
// can read that far; a text it cannot keeps its row unordered, and the
// readers then judge it from its text.
#define KORVALE_FILLABLE                                                                                   \
    "start_digest IS NOT digest AND CASE WHEN json_valid(json) THEN json_type(json,'$.variants')='array' " \
    "AND (NOT ifnull(" KORVALE_FIRST_KIND                                                                  \
    ",0) OR json_type(json,'$.variants[0].change.qso.start_utc')='text') "                                 \
    "ELSE 0 END"

namespace {

// Rows filled per transaction: a log of many years is filled in steps, so
// that the requests opening the store meanwhile wait for one step at most,
// never for the whole log.
constexpr std::int64_t kFillStep = 4096;

}  // namespace

// A filled row gets start_digest equal to digest and so drops out of KORVALE_FILLABLE, which is
// why repeated steps make progress and end. That condition tests json_valid first inside a CASE,
// because json_type raises an error on malformed text and one such row would stop the whole fill.
void fill_view_order_columns(Connection& connection) {
    {
        // Looks for a single row first, so an opening with nothing to fill starts no write. The
        // block ends this statement before the updates begin.
        Statement some(connection, "SELECT 1 FROM views WHERE " KORVALE_FILLABLE " LIMIT 1");
        if (!some.step()) return;
    }
    // A first variant of kind 'put' gives content 1 and its start; another kind, or an empty
    // variants array, gives content 0 and a NULL start. The limit sits in a subquery over rowid
    // because UPDATE accepts LIMIT only in specially built SQLite libraries.
    Statement fill(connection, "UPDATE views SET content=ifnull(" KORVALE_FIRST_KIND
                               ",0), start_utc=CASE WHEN " KORVALE_FIRST_KIND " THEN " KORVALE_FIRST_START
                               " END, start_digest=digest "
                               "WHERE rowid IN (SELECT rowid FROM views WHERE " KORVALE_FILLABLE " LIMIT ?)");
    for (;;) {
        // A statement that has been stepped must be reset before it can be bound again; on the
        // first pass this changes nothing.
        fill.reset();
        fill.bind(1, kFillStep);
        std::int64_t filled = 0;
        // SQLite does not nest transactions, so within a caller's transaction the update runs bare
        // and is committed with the caller's work.
        if (connection.in_transaction()) {
            fill.step();
            filled = connection.changes();
        } else {
            Transaction step(connection, Transaction::Kind::immediate);
            fill.step();
            filled = connection.changes();
            step.commit();
        }
        // A step that is not full was the last one: 10000 rows go as 4096, 4096 and 1808. Exactly
        // 8192 rows need a third step, which updates none.
        if (filled < kFillStep) return;
    }
}

#undef KORVALE_FILLABLE
#undef KORVALE_FIRST_KIND
#undef KORVALE_FIRST_START

// start_digest answers for all three columns, since they are added together. Existing rows get
// NULL in it, which differs from any digest, so they count as unordered until they are filled.
void add_view_order_columns(Connection& connection) {
    const bool added = !has_column(connection, "views", "start_digest");
    if (added)
        connection.execute_batch(
            "ALTER TABLE views ADD COLUMN content INTEGER;"
            "ALTER TABLE views ADD COLUMN start_utc TEXT;"
            "ALTER TABLE views ADD COLUMN start_digest TEXT;");
    connection.execute_batch(
        "CREATE INDEX IF NOT EXISTS views_newest ON views(state, content, start_utc DESC, id DESC);"
        "CREATE INDEX IF NOT EXISTS views_unordered ON views(state) WHERE start_digest IS NOT digest;");
}

// A database whose version was never set reads as 0.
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

void migrate_to_10(Connection& connection, const RebuildHook& rebuild) {
    Transaction tx(connection, Transaction::Kind::deferred);
    // SQLite has no ADD COLUMN IF NOT EXISTS, hence the look beforehand. The columns must precede
    // kProjectionScript, which indexes state and changed.
    if (!has_column(connection, "views", "digest")) {
        connection.execute_batch(
            "ALTER TABLE views ADD COLUMN digest TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE views ADD COLUMN state INTEGER NOT NULL DEFAULT 0;"
            "ALTER TABLE views ADD COLUMN changed INTEGER NOT NULL DEFAULT 0;");
    }
    connection.execute_batch(kProjectionScript);
    // The rebuild writes confirmation rows too, and that table would
    // otherwise only come with the step to 11.
    connection.execute_batch(kConfirmationScript);
    // Calling an empty std::function would throw, so the test lets a caller pass no hook.
    if (rebuild) rebuild(connection);
    connection.execute_batch("PRAGMA user_version=10;");
    tx.commit();
}

void migrate_to_11(Connection& connection) {
    Transaction tx(connection, Transaction::Kind::deferred);
    // Without the drop, IF NOT EXISTS in kProjectionScript would keep an existing nodes_root with
    // whatever condition it had.
    connection.execute_batch("DROP INDEX IF EXISTS nodes_root;");
    connection.execute_batch(kProjectionScript);
    connection.execute_batch(kConfirmationScript);
    connection.execute_batch("PRAGMA user_version=11;");
    tx.commit();
}

}  // namespace

// views_unordered is the last thing add_view_order_columns creates, so finding it shows that the
// columns and views_newest are there too.
void add_missing_indexes(Connection& connection) {
    // Every store is opened for each request: one look when nothing is missing.
    bool state = false, order = false;
    {
        Statement present(
            connection,
            "SELECT name FROM sqlite_master WHERE type='index' AND name IN ('views_state','views_unordered')");
        while (present.step()) (present.raw_text(0) == "views_state" ? state : order) = true;
    }
    if (!state) connection.execute_batch("CREATE INDEX IF NOT EXISTS views_state ON views(state);");
    if (!order) {
        // The columns and their indexes come in one transaction, their
        // values in steps after it; a fill cut short goes on at the next
        // opening, which also fills the rows an older writer left.
        Transaction tx(connection, Transaction::Kind::immediate);
        // Another connection may have added the columns between the look above and this lock;
        // has_column and IF NOT EXISTS then leave its work as it is.
        add_view_order_columns(connection);
        tx.commit();
    }
    fill_view_order_columns(connection);
}

// The tests are separate ifs on the starting version, not an else chain, so every later step
// follows. From 8 the steps to 9, 10 and 11 run; at 11 none does.
void migrate(Connection& connection, int version, const RebuildHook& rebuild) {
    if (version <= 6) add_table_step(connection, "presets", 7);
    if (version <= 7) add_table_step(connection, "settings", 8);
    if (version <= 8) add_table_step(connection, "routes", 9);
    if (version <= 9) migrate_to_10(connection, rebuild);
    if (version <= 10) migrate_to_11(connection);
}

}  // namespace korvale::store
