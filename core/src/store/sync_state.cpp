/*
 * Converts sync records to and from JSON text, and refuses values that are well-formed but out of
 * bounds. The read and write functions are thin calls into the json code, which learns each type's
 * fields from the json_record overloads in the header. Reading does not apply the limits, so a
 * caller handling a peer's vector or inventory runs the matching check afterwards. The checks
 * return nothing and throw Error at the first breach.
 */
#include "store/sync_state.hpp"

#include <array>
#include <cstddef>
#include <utility>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "store/event.hpp"

namespace korvale::store {
namespace {

constexpr std::size_t kMaxDevices = 64;

// The cast keeps a char above 127 from reaching hex_digit_value as a negative number.
bool is_digest_text(std::string_view s) noexcept {
    if (s.size() != 64) return false;
    for (char ch : s)
        if (hex_digit_value(static_cast<unsigned char>(ch)) < 0) return false;
    return true;
}

}  // namespace

void serialize_inventory(const Inventory& inventory, std::string& out) { json::write_compact(out, inventory); }

std::string write_peer_sync_json(const PeerSync& record) { return json::to_compact(record); }

std::string write_peer_json(const Peer& record) { return json::to_compact(record); }

std::string serialize_ticket(const Ticket& ticket) { return json::to_pretty(ticket); }

Inventory read_inventory_buffered(const json::Value& buffered) { return json::from_buffered<Inventory>(buffered); }

PeerSync read_peer_sync_str(std::string_view text) { return json::from_text<PeerSync>(text); }

Peer read_peer_str(std::string_view text) { return json::from_text<Peer>(text); }

Ticket read_ticket_str(std::string_view text) { return json::from_text<Ticket>(text); }

void check_knowledge_vector(const KnowledgeVector& vector) {
    if (vector.devices.size() > kMaxDevices) throw Error("knowledge vector too large");
    for (const auto& [device, frontier] : vector.devices)
        if (frontier.sequence < 1 || frontier.sequence > kMaxEventSequence || !is_digest_text(frontier.hash))
            throw Error("invalid knowledge vector frontier");
}

void check_inventory(const Inventory& inventory) {
    check_knowledge_vector(inventory.events);
    // Holds pointers, so that no set is copied to be measured.
    const std::array<std::pair<const IdSet*, std::size_t>, 9> sets{{
        {&inventory.packs, 64},
        {&inventory.links, 256},
        {&inventory.presets, 8192},
        {&inventory.settings, 4096},
        {&inventory.routes, 4096},
        {&inventory.claims, 10000},
        {&inventory.peer_claims, 10000},
        {&inventory.proofs, 10000},
        {&inventory.stubs, kMaxInventoryStubs},
    }};
    // The nine sizes are compared before the first id is read, so an oversized inventory is
    // refused without walking its ids.
    for (const auto& [set, limit] : sets)
        if (set->size() > limit) throw Error("inventory too large");
    for (const auto& [set, limit] : sets)
        for (const std::string& id : *set)
            if (!is_digest_text(id)) throw Error("invalid inventory hash");
}

}  // namespace korvale::store
