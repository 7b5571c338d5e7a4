/*
 * Converts between rows of table nodes and NodeRow values. Reads go from a prepared SELECT through
 * node_from_row, which throws on a malformed UUID or parents list instead of returning a partial
 * node; writes bind the same fields in the same order, plus ord, which is not read back. The
 * lookups try the caller's cache of nodes before the table. Errors of an insert leave here
 * unmapped, so a caller that wants the projection's wording passes them to map_unique_violation
 * itself.
 */
#include "projection/nodes.hpp"

#include <fmt/format.h>

#include "json/json.hpp"
#include "model/change.hpp"

namespace korvale::projection {
namespace {

Uuid uuid_column(const store::Statement& row, int column) {
    auto id = parse_uuid(row.text(column));
    if (!id) throw Error(fmt::format("Conversion error from type Text at index: {}, {}", column, id.error()));
    return *id;
}

std::int64_t flag(bool b) { return b ? 1 : 0; }

}  // namespace

std::string_view node_kind_name(std::string_view stored) noexcept {
    // The name returned is change_kind_name's own, not a view of `stored`, so it does not depend
    // on the row's text. An unknown text such as "foo" matches none of the four and falls through
    // to put.
    for (model::ChangeKind kind :
         {model::ChangeKind::restore, model::ChangeKind::confirm, model::ChangeKind::delete_, model::ChangeKind::purge})
        if (stored == model::change_kind_name(kind)) return model::change_kind_name(kind);
    return model::change_kind_name(model::ChangeKind::put);
}

NodeRow node_from_row(const store::Statement& row) {
    NodeRow node;
    node.digest = row.text(0);
    node.device_id = uuid_column(row, 1);
    // The cast mirrors the one in NodeWriter::insert: a sequence of 2^64-1 is stored as -1 and
    // comes back unchanged.
    node.sequence = static_cast<std::uint64_t>(row.integer(2));
    node.previous = row.optional_text(3);
    node.entity_id = uuid_column(row, 4);
    node.event_id = uuid_column(row, 5);
    try {
        node.parents = json::from_text<std::vector<std::string>>(row.text(6));
    } catch (const Error&) {
        throw Error("Conversion error from type Text at index: 6", current_error());
    }
    node.kind = node_kind_name(row.text(7));
    node.creation = row.integer(8) != 0;
    node.stub = row.integer(9) != 0;
    node.valid = row.integer(10) != 0;
    node.refused = row.integer(11) != 0;
    return node;
}

NodeReader::NodeReader(store::Connection& connection)
    : select_(connection, fmt::format("SELECT {} FROM nodes WHERE digest=?", kNodeColumns)) {}

std::optional<NodeRow> NodeReader::read(std::string_view digest) {
    // A read that found no row, or threw while decoding one, returned without the reset below, and
    // SQLite refuses to bind a statement that was stepped and not reset.
    select_.reset();
    select_.bind(1, digest);
    if (!select_.step()) return std::nullopt;
    NodeRow node = node_from_row(select_);
    select_.reset();  // no read cursor stays open between reads
    return node;
}

std::optional<NodeRow> read_node(store::Connection& connection, std::string_view digest) {
    return NodeReader(connection).read(digest);
}

std::optional<NodeRow> lookup_node(const NodeCache& cache, NodeReader& reader, std::string_view digest) {
    if (auto it = cache.find(digest); it != cache.end()) return it->second;
    return reader.read(digest);
}

// Prepares a statement even when the cache has the node; loops should pass a NodeReader.
std::optional<NodeRow> lookup_node(const NodeCache& cache, store::Connection& connection, std::string_view digest) {
    NodeReader reader(connection);
    return lookup_node(cache, reader, digest);
}

NodeWriter::NodeWriter(store::Connection& connection)
    : insert_(connection,
              "INSERT INTO nodes(digest,device_id,sequence,previous,entity_id,event_id,parents,kind,creation,stub,"
              "valid,refused,ord)\n         VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)") {}

void NodeWriter::insert(const NodeRow& node, std::int64_t ord) {
    // Named locals keep these texts alive until the step, since the binds below take only views of
    // them.
    const std::string device = node.device_id.to_string(), entity = node.entity_id.to_string(),
                      event = node.event_id.to_string(), parents = json::to_compact(node.parents);
    insert_.reset();
    insert_.bind(1, std::string_view(node.digest));
    insert_.bind(2, std::string_view(device));
    insert_.bind(3, static_cast<std::int64_t>(node.sequence));
    // NULL is bound explicitly because a reset keeps old bindings: skipping it would leave the
    // preceding row's `previous` in place.
    insert_.bind(4, node.previous ? store::SqlValue(std::string_view(*node.previous)) : store::SqlValue(nullptr));
    insert_.bind(5, std::string_view(entity));
    insert_.bind(6, std::string_view(event));
    insert_.bind(7, std::string_view(parents));
    insert_.bind(8, node.kind);
    insert_.bind(9, flag(node.creation));
    insert_.bind(10, flag(node.stub));
    insert_.bind(11, flag(node.valid));
    insert_.bind(12, flag(node.refused));
    insert_.bind(13, ord);
    insert_.step();
}

void insert_node(store::Connection& connection, const NodeRow& node, std::int64_t ord) {
    NodeWriter(connection).insert(node, ord);
}

// SQLite's message for a unique fault lists the index's columns, as in "UNIQUE constraint failed:
// nodes.device_id, nodes.sequence", so the searches depend on the table's column names and their
// order in the index.
Error map_unique_violation(const Error& error) {
    const std::string text = error.full_text();
    if (text.find("nodes.event_id") != std::string::npos) return Error("event UUID equivocation");
    if (text.find("nodes.device_id, nodes.sequence") != std::string::npos) return Error("replica sequence fork");
    if (text.find("nodes.entity_id") != std::string::npos) return Error("invalid or duplicate QSO creation");
    return error;
}

}  // namespace korvale::projection
