#pragma once
// The replicated tables: one canonical JSON text per row, never updated in
// place, each table capped at its collection limit.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "store/rows.hpp"

namespace korvale::store {

// The row cap of a replicated table; none for tables without one (events).
std::optional<std::int64_t> collection_limit(Table table) noexcept;

// Stores one record's canonical JSON under id. True when a new row was
// written, false when the identical text already stood there; "immutable
// object collision in <table>" for another text under the id and
// "collection limit exceeded for <table>" when the table is full.
bool write_section_json(Connection& connection, Table table, std::string_view id, std::string_view canonical_json);

// The same for a record, stored as its canonical JSON.
template <class T>
bool write_section_record(Connection& connection, Table table, std::string_view id, const T& record) {
    return write_section_json(connection, table, id, json::to_canonical(record));
}

// For the digest-keyed sections: the id is the SHA-256 of the stored text.
// Returns the digest and whether a new row was written.
std::pair<std::string, bool> write_digest_keyed(Connection& connection, Table table, std::string_view canonical_json);

// Every json text of the table in ascending id order.
std::vector<std::string> load_table_texts(Connection& connection, Table table);

// Every row of the table decoded by `decode`, in ascending id order; the
// first row that does not decode ends the load.
template <class Decode>
auto load_table_json(Connection& connection, Table table, Decode&& decode)
    -> std::vector<decltype(decode(std::string_view{}))> {
    std::vector<decltype(decode(std::string_view{}))> out;
    for (const auto& text : load_table_texts(connection, table)) out.push_back(decode(std::string_view(text)));
    return out;
}

// A logbook holds at most this many events (nodes rows, erased ones
// included).
inline constexpr std::int64_t kCollectionEventLimit = 2'000'000;
// "collection event limit exceeded" above kCollectionEventLimit nodes.
void check_collection_event_limit(Connection& connection);

// Every id of the table, in byte order.
std::set<std::string> list_table_ids(Connection& connection, Table table);

// The devices that hold a revocation. The current value of a setting, a
// preset or a route never comes from one of them, so that every device that
// knows the revocation shows the same values; their records stay stored.
class RevokedDevices {
public:
    explicit RevokedDevices(Connection& connection) : ids_(list_table_ids(connection, Table::revocations)) {}
    bool contains(const Uuid& device) const { return !ids_.empty() && ids_.contains(device.to_string()); }

private:
    std::set<std::string> ids_;
};

}  // namespace korvale::store
