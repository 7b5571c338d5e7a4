#pragma once
// Typed access to the (id, json) rows of the store and the device-local
// key-value table meta. Table names come only from the fixed enumeration;
// every value travels as a bound parameter. None of these operations opens
// or ends a transaction.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "json/json.hpp"
#include "store/sqlite.hpp"

namespace korvale::store {

enum class Table {
    meta,
    grants,
    revocations,
    events,
    packs,
    views,
    peers,
    claims,
    peer_claims,
    peer_links,
    proofs,
    links,
    peer_sync,
    presets,
    settings,
    routes,
};

std::string_view table_name(Table table) noexcept;

// The json column of the row with that id, or nothing.
std::optional<std::string> load_json_text_by_id(Connection& connection, Table table, std::string_view id);

// The same, decoded by `decode` (text -> T, throwing the JSON reader's error).
template <class Decode>
auto load_json_by_id(Connection& connection, Table table, std::string_view id, Decode&& decode)
    -> std::optional<decltype(decode(std::string_view{}))> {
    auto text = load_json_text_by_id(connection, table, id);
    if (!text) return std::nullopt;
    return decode(std::string_view(*text));
}

// Upserts one meta row holding the compact JSON text of a value.
void put_meta_json(Connection& connection, std::string_view key, std::string_view json);

// The same for a value with a JSON form, written compact (records in
// declaration order, maps in key order, absent optionals as null).
template <class T>
void put_meta(Connection& connection, std::string_view key, const T& value) {
    put_meta_json(connection, key, json::to_compact(value));
}

// A meta value of type T read with the JSON text reader, or nothing.
template <class T>
std::optional<T> load_meta(Connection& connection, std::string_view key) {
    return load_json_by_id(connection, Table::meta, key, [](std::string_view t) { return json::from_text<T>(t); });
}

// Removes the key's row; returns the number removed (0 or 1).
std::int64_t delete_meta(Connection& connection, std::string_view key);
// Removes every key of the family that starts with `prefix`; the number removed.
std::int64_t delete_meta_family(Connection& connection, std::string_view prefix);
// DELETE FROM meta WHERE id='active_activity'
std::int64_t delete_active_activity(Connection& connection);

enum class CountedTable { routes, settings, presets };
std::int64_t count_table_rows(Connection& connection, CountedTable table);

// Binds texts as parameters 1..n; the count must match the statement.
void bind_texts(Statement& stmt, std::initializer_list<std::string_view> params);

// Runs a query with text parameters and hands its first row to `map`;
// nothing when there is no row. A parameter count that differs from the
// statement's is an error and nothing is stepped.
template <class Map>
auto query_row(Connection& connection, std::string_view sql, std::initializer_list<std::string_view> params, Map&& map)
    -> std::optional<decltype(map(std::declval<const Statement&>()))> {
    Statement stmt(connection, sql);
    bind_texts(stmt, params);
    if (!stmt.step()) return std::nullopt;
    return map(static_cast<const Statement&>(stmt));
}

// Every row of a query, each turned into a value by `map`, in the order the
// statement returns them; the first error ends the read.
template <class Map>
auto collect_rows(Connection& connection, std::string_view sql, std::initializer_list<std::string_view> params,
                  Map&& map) -> std::vector<decltype(map(std::declval<const Statement&>()))> {
    Statement stmt(connection, sql);
    bind_texts(stmt, params);
    std::vector<decltype(map(std::declval<const Statement&>()))> out;
    while (stmt.step()) out.push_back(map(static_cast<const Statement&>(stmt)));
    return out;
}

}  // namespace korvale::store
