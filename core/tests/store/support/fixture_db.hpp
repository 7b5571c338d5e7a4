/*
 * Builds SQLite files by running SQL text through the C API, and reads files back as raw bytes. A
 * caller takes the tables for a version from schema_at, adds rows of its own if it wants them, and
 * hands the text with a version number to make_fixture. Nothing ties the two numbers together, so
 * different ones give a file whose user_version does not match its tables. file_bytes returns a
 * file's content so that it can be compared before and after.
 */
#pragma once
// Small databases at older schema versions, made with the sqlite3 library
// the way earlier versions of the program left them.
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace korvale::store::testing {

// The tables every version from 6 on has.
inline constexpr const char* kVersion6Tables =
    "CREATE TABLE meta (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE grants (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE revocations (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE events (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE packs (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE views (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE invites (token_hash TEXT PRIMARY KEY, expires INTEGER NOT NULL, used_by TEXT);"
    "CREATE TABLE peers (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE claims (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE peer_claims (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE peer_links (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE proofs (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE links (id TEXT PRIMARY KEY, json TEXT NOT NULL);"
    "CREATE TABLE peer_sync (id TEXT PRIMARY KEY, json TEXT NOT NULL);";

// Runs sql on a new file at path, then sets user_version.
inline void make_fixture(const std::filesystem::path& path, const std::string& sql, int version) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("open fixture");
    std::string all = sql + "PRAGMA user_version=" + std::to_string(version) + ";";
    char* err = nullptr;
    int rc = sqlite3_exec(db, all.c_str(), nullptr, nullptr, &err);
    // The text is copied before it is freed, and rc is tested only after the close, so a failed
    // batch throws with the message buffer and the connection already released.
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("fixture: " + message);
}

// The schema a file had at `version` (6 to 10), without rows.
inline std::string schema_at(int version) {
    std::string sql = kVersion6Tables;
    // The steps add up: version 8 gets presets and settings but not routes. A version below 6
    // gives the version 6 tables.
    if (version >= 7) sql += "CREATE TABLE presets (id TEXT PRIMARY KEY, json TEXT NOT NULL);";
    if (version >= 8) sql += "CREATE TABLE settings (id TEXT PRIMARY KEY, json TEXT NOT NULL);";
    if (version >= 9) sql += "CREATE TABLE routes (id TEXT PRIMARY KEY, json TEXT NOT NULL);";
    if (version >= 10) {
        sql +=
            "ALTER TABLE views ADD COLUMN digest TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE views ADD COLUMN state INTEGER NOT NULL DEFAULT 0;"
            "ALTER TABLE views ADD COLUMN changed INTEGER NOT NULL DEFAULT 0;"
            "CREATE TABLE nodes (digest TEXT PRIMARY KEY, device_id TEXT NOT NULL, "
            "sequence INTEGER NOT NULL, previous TEXT, entity_id TEXT NOT NULL, "
            "event_id TEXT NOT NULL, parents TEXT NOT NULL, kind TEXT NOT NULL, "
            "creation INTEGER NOT NULL, stub INTEGER NOT NULL, valid INTEGER NOT NULL, "
            "refused INTEGER NOT NULL, ord INTEGER NOT NULL);"
            // Version 10 had the root index without the confirmation exclusion.
            "CREATE UNIQUE INDEX nodes_root ON nodes(entity_id) WHERE parents = '[]';"
            "CREATE TABLE state_buckets (tbl TEXT NOT NULL, bucket TEXT NOT NULL, hash TEXT, "
            "PRIMARY KEY (tbl, bucket));";
    }
    return sql;
}

// Byte-for-byte content of a file.
inline std::string file_bytes(const std::filesystem::path& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        // append is given the length read, so zero bytes are kept. A file that cannot be opened
        // gives the same empty string as an empty file.
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

}  // namespace korvale::store::testing
