/*
 * Adds rows to the replicated tables under their limits and reads them back. Writes go through
 * write_section_json, which either finds the identical text, refuses a different one or inserts a
 * new row. The event limit on nodes is a separate check that writes nothing.
 */
#include "store/replicated.hpp"

#include <fmt/format.h>

#include "base/hash.hpp"

namespace korvale::store {

std::optional<std::int64_t> collection_limit(Table table) noexcept {
    switch (table) {
        case Table::grants: return 64;
        case Table::revocations: return 64;
        case Table::packs: return 64;
        case Table::links: return 256;
        // Equal to kPresetVersionLimit in presets.hpp, which write_preset_version tests first;
        // change both together.
        case Table::presets: return 8192;
        case Table::settings: return 4096;
        case Table::routes: return 4096;
        case Table::claims: return 10000;
        case Table::peer_claims: return 10000;
        case Table::proofs: return 10000;
        default: return std::nullopt;
    }
}

bool write_section_json(Connection& connection, Table table, std::string_view id, std::string_view canonical_json) {
    const auto name = table_name(table);
    // Looked up before the limit applies, so storing a record again succeeds even when the table
    // is full.
    if (auto existing = load_json_text_by_id(connection, table, id)) {
        if (*existing == canonical_json) return false;
        throw Error(fmt::format("immutable object collision in {}", name));
    }
    std::int64_t inserted;
    if (auto limit = collection_limit(table)) {
        // Count and insert are one statement. For a limit of 64, 63 rows let the SELECT yield one
        // row to insert; with 64 it yields none and inserted is 0.
        inserted = exec_with_params(
            connection,
            fmt::format("INSERT INTO {}(id,json) SELECT ?,? WHERE (SELECT COUNT(*) FROM {}) < {}", name, name, *limit),
            id, canonical_json);
    } else {
        inserted =
            exec_with_params(connection, fmt::format("INSERT INTO {}(id,json) VALUES (?,?)", name), id, canonical_json);
    }
    if (inserted != 1) throw Error(fmt::format("collection limit exceeded for {}", name));
    return true;
}

std::pair<std::string, bool> write_digest_keyed(Connection& connection, Table table, std::string_view canonical_json) {
    // Hashes exactly the text that is stored, so a different text gets a different id and a
    // repeated one returns false.
    std::string digest = sha256_hex(canonical_json);
    const bool added = write_section_json(connection, table, digest, canonical_json);
    return {std::move(digest), added};
}

std::vector<std::string> load_table_texts(Connection& connection, Table table) {
    return collect_rows(connection, fmt::format("SELECT json FROM {} ORDER BY id", table_name(table)), {},
                        [](const Statement& s) { return s.text(0); });
}

std::set<std::string> list_table_ids(Connection& connection, Table table) {
    std::set<std::string> out;
    Statement stmt(connection, fmt::format("SELECT id FROM {}", table_name(table)));
    while (stmt.step()) out.insert(stmt.text(0));
    return out;
}

void check_collection_event_limit(Connection& connection) {
    // Every node has its own ord, so their span bounds the count and comes
    // from the index at once; only a span past the limit needs the count.
    // MAX and MIN each in a query of its own: together in one, SQLite walks
    // the whole index for them.
    {
        // Distinct ords mean n nodes span at least n - 1. Ords 1 to 2,000,000 span 1,999,999,
        // which is below the limit and passes at once; a span of 2,000,000 could hold one node too
        // many and is counted. An empty table gives NULL, which COALESCE turns into a pass.
        Statement span(connection,
                       "SELECT COALESCE((SELECT MAX(ord) FROM nodes) - (SELECT MIN(ord) FROM nodes) < ?, 1)");
        span.bind(1, kCollectionEventLimit);
        span.step();
        if (span.integer(0) == 1) return;
    }
    Statement s(connection, "SELECT COUNT(*) FROM nodes");
    s.step();
    // Gaps between ords can widen the span without adding nodes, so the count decides; exactly
    // 2,000,000 still passes.
    if (s.integer(0) > kCollectionEventLimit) throw Error("collection event limit exceeded");
}

}  // namespace korvale::store
