#pragma once
// The node graph: one row of table nodes per admitted event, read back,
// written, and the unique-index faults of the table named in the
// projection's own words.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/error.hpp"
#include "store/event.hpp"
#include "store/sqlite.hpp"
#include "store/verify.hpp"

namespace korvale::projection {

using store::NodeRow;

// Events written between two progress reports of a long job.
inline constexpr std::size_t kProgressEvery = 1024;

// One incoming event: the envelope, its digest (SHA-256 of text) and the
// canonical text stored in events. checked_key: the signing key its
// signature was already found good under, ahead of the projection; the
// projection checks it again unless that is still its author's key.
struct BatchEvent {
    store::SignedEvent event;
    std::string digest;
    std::string text;
    std::string checked_key{};
};

// The columns node_from_row reads, in its order.
inline constexpr std::string_view kNodeColumns =
    "digest,device_id,sequence,previous,entity_id,event_id,parents,kind,creation,stub,valid,refused";

// The stored kind texts restore, confirm, delete and purge stand for
// themselves; every other text reads as put.
std::string_view node_kind_name(std::string_view stored) noexcept;

// A row of SELECT <kNodeColumns> ...
NodeRow node_from_row(const store::Statement& row);

std::optional<NodeRow> read_node(store::Connection& connection, std::string_view digest);

// read_node with its statement prepared once, for a call that reads many.
class NodeReader {
public:
    explicit NodeReader(store::Connection& connection);
    std::optional<NodeRow> read(std::string_view digest);

private:
    store::Statement select_;
};

struct DigestHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view digest) const noexcept { return std::hash<std::string_view>{}(digest); }
};

// Nodes appended earlier in one call, by digest.
using NodeCache = std::unordered_map<std::string, NodeRow, DigestHash, std::equal_to<>>;

std::optional<NodeRow> lookup_node(const NodeCache& cache, store::Connection& connection, std::string_view digest);
std::optional<NodeRow> lookup_node(const NodeCache& cache, NodeReader& reader, std::string_view digest);

// Writes one row; SQLite's error passes unmapped. The statement is prepared
// once per writer.
class NodeWriter {
public:
    explicit NodeWriter(store::Connection& connection);
    void insert(const NodeRow& node, std::int64_t ord);

private:
    store::Statement insert_;
};

void insert_node(store::Connection& connection, const NodeRow& node, std::int64_t ord);

// A unique-index fault of nodes in the projection's words: a second event
// UUID, a second event at one device position, a second creation of a
// contact. Any other error comes back as it was. Rows in
// tests/projection/append_test.cpp (Admission.RuleMessages).
Error map_unique_violation(const Error& error);

}  // namespace korvale::projection
