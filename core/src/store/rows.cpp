/*
 * Builds and runs the small statements that the (id, json) tables share. SQLite cannot bind a
 * table name, so names are spliced into the SQL from the enumeration, while ids, keys and JSON are
 * bound. Each delete steps once and then reads the connection's change count, which has to happen
 * before another write on that connection replaces it.
 */
#include "store/rows.hpp"

#include <fmt/format.h>

namespace korvale::store {

std::string_view table_name(Table table) noexcept {
    switch (table) {
        case Table::meta: return "meta";
        case Table::grants: return "grants";
        case Table::revocations: return "revocations";
        case Table::events: return "events";
        case Table::packs: return "packs";
        case Table::views: return "views";
        case Table::peers: return "peers";
        case Table::claims: return "claims";
        case Table::peer_claims: return "peer_claims";
        case Table::peer_links: return "peer_links";
        case Table::proofs: return "proofs";
        case Table::links: return "links";
        case Table::peer_sync: return "peer_sync";
        case Table::presets: return "presets";
        case Table::settings: return "settings";
        case Table::routes: return "routes";
    }
    // Reached only by a value outside the enumeration, such as one made by a cast.
    return "meta";
}

void bind_texts(Statement& stmt, std::initializer_list<std::string_view> params) {
    if (stmt.parameter_count() != static_cast<int>(params.size()))
        throw Error(fmt::format("Wrong number of parameters passed to query. Got {}, needed {}", params.size(),
                                stmt.parameter_count()));
    // SQLite numbers parameters from 1, so the first text goes to ?1.
    int index = 1;
    for (auto p : params) stmt.bind(index++, p);
}

std::optional<std::string> load_json_text_by_id(Connection& connection, Table table, std::string_view id) {
    std::string sql = fmt::format("SELECT json FROM {} WHERE id=?", table_name(table));
    return query_row(connection, sql, {id}, [](const Statement& s) { return s.text(0); });
}

void put_meta_json(Connection& connection, std::string_view key, std::string_view json) {
    exec_with_params(connection,
                     "INSERT INTO meta(id,json) VALUES (?,?) ON CONFLICT(id) DO UPDATE SET "
                     "json=excluded.json",
                     key, json);
}

std::int64_t delete_meta(Connection& connection, std::string_view key) {
    Statement stmt(connection, "DELETE FROM meta WHERE id=?");
    stmt.bind(1, key);
    stmt.step();
    return connection.changes();
}

std::int64_t delete_meta_family(Connection& connection, std::string_view prefix) {
    // Compared as text, since LIKE would read the prefix's "_" as a wildcard.
    Statement stmt(connection, "DELETE FROM meta WHERE substr(id, 1, length(?1)) = ?1");
    // ?1 stands twice in the statement but is one parameter, so a single bind fills both places.
    // With the prefix "a_" the key "a_1" is removed and "ab1" stays.
    stmt.bind(1, prefix);
    stmt.step();
    return connection.changes();
}

std::int64_t delete_active_activity(Connection& connection) {
    Statement stmt(connection, "DELETE FROM meta WHERE id='active_activity'");
    stmt.step();
    return connection.changes();
}

std::int64_t count_table_rows(Connection& connection, CountedTable table) {
    auto sql = table == CountedTable::routes     ? "SELECT count(*) FROM routes"
               : table == CountedTable::settings ? "SELECT count(*) FROM settings"
                                                 : "SELECT count(*) FROM presets";
    auto n = query_row(connection, sql, {}, [](const Statement& s) { return s.integer(0); });
    // count(*) without GROUP BY returns one row even for an empty table, so an ordinary 0 comes
    // from that row and not from the fallback.
    return n.value_or(0);
}

}  // namespace korvale::store
