#pragma once
// What sync knows about a logbook and its peers: how far each device's
// event chain has got (Frontier, KnowledgeVector), a summary of everything
// the logbook holds (Inventory), the last state agreed with a peer
// (PeerSync, table peer_sync), a peer's last address (Peer, table peers)
// and an invitation to join (Ticket).
//
// Readers take the object form (any member order; unknown, repeated and
// missing members refused) and the array of field values in declaration
// order. Writers write every member in declaration order (an inventory
// leaves out empty stubs): compact for all but the ticket, which is written
// pretty.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "crypto/records.hpp"
#include "json/json.hpp"
#include "store/context.hpp"

namespace korvale::store {

struct Frontier {
    std::uint64_t sequence = 0;  // of the device's latest event
    std::string hash;            // digest of that event
    bool operator==(const Frontier&) const = default;
};

// Keys are read as UUIDs in any text form: a device named twice keeps the
// frontier given last. Written in ascending UUID order.
struct KnowledgeVector {
    std::map<Uuid, Frontier> devices;
    bool operator==(const KnowledgeVector&) const = default;
};

// A set of record ids: read from an array of strings in any order, a repeat
// counting once; written as an array in ascending byte order.
using IdSet = std::set<std::string>;

// The sections of a bundle less grants and revocations: events as a
// knowledge vector, the rest as the ids of their tables. events and packs
// are required, the other sets read as empty when absent (never from null).
// stubs names events held here without their content although no valid
// purge erased them (a purge found invalid after it was carried out): a
// peer that holds one in full sends it. Left out of the text when empty, so
// the common inventory reads as before.
struct Inventory {
    KnowledgeVector events;
    IdSet packs;
    IdSet links;
    IdSet presets;
    IdSet settings;
    IdSet routes;
    IdSet claims;
    IdSet peer_claims;
    IdSet proofs;
    IdSet stubs;  // event digests
    bool operator==(const Inventory&) const = default;
};

struct PeerSync {
    Uuid device;
    std::string state_hash;
    std::int64_t confirmed_at = 0;  // whole seconds since 1970-01-01T00:00:00Z
    KnowledgeVector confirmed;      // this device's own vector at that moment
    bool operator==(const PeerSync&) const = default;
};

struct Peer {
    Uuid device;
    std::string address;  // a socket address or a peer-to-peer route address
    bool operator==(const Peer&) const = default;
};

struct Ticket {
    std::string protocol;
    std::string address;
    Context context;
    crypto::Device server;
    std::string token;
    std::int64_t expires = 0;  // whole seconds since 1970-01-01T00:00:00Z
    bool operator==(const Ticket&) const = default;
};

struct IdSetForm {
    using Wire = std::vector<std::string>;
    static std::expected<IdSet, std::string> decode(Wire&& ids) { return IdSet(ids.begin(), ids.end()); }
    static Wire encode(const IdSet& ids) { return Wire(ids.begin(), ids.end()); }
};

constexpr auto json_record(json::type_t<Frontier>) {
    return json::record<Frontier>("Frontier", json::field("sequence", &Frontier::sequence),
                                  json::field("hash", &Frontier::hash));
}
constexpr auto json_record(json::type_t<KnowledgeVector>) {
    return json::record<KnowledgeVector>("KnowledgeVector", json::field("devices", &KnowledgeVector::devices));
}
constexpr auto json_record(json::type_t<Inventory>) {
    return json::record<Inventory>("Inventory", json::field("events", &Inventory::events),
                                   json::field("packs", &Inventory::packs).with<IdSetForm>(),
                                   json::defaulted("links", &Inventory::links).with<IdSetForm>(),
                                   json::defaulted("presets", &Inventory::presets).with<IdSetForm>(),
                                   json::defaulted("settings", &Inventory::settings).with<IdSetForm>(),
                                   json::defaulted("routes", &Inventory::routes).with<IdSetForm>(),
                                   json::defaulted("claims", &Inventory::claims).with<IdSetForm>(),
                                   json::defaulted("peer_claims", &Inventory::peer_claims).with<IdSetForm>(),
                                   json::defaulted("proofs", &Inventory::proofs).with<IdSetForm>(),
                                   json::defaulted("stubs", &Inventory::stubs).with<IdSetForm>().omit_if_empty());
}
constexpr auto json_record(json::type_t<PeerSync>) {
    return json::record<PeerSync>(
        "PeerSync", json::field("device", &PeerSync::device), json::field("state_hash", &PeerSync::state_hash),
        json::field("confirmed_at", &PeerSync::confirmed_at), json::field("confirmed", &PeerSync::confirmed));
}
constexpr auto json_record(json::type_t<Peer>) {
    return json::record<Peer>("Peer", json::field("device", &Peer::device), json::field("address", &Peer::address));
}
constexpr auto json_record(json::type_t<Ticket>) {
    return json::record<Ticket>("Ticket", json::field("protocol", &Ticket::protocol),
                                json::field("address", &Ticket::address), json::field("context", &Ticket::context),
                                json::field("server", &Ticket::server), json::field("token", &Ticket::token),
                                json::field("expires", &Ticket::expires));
}

// The compact writers (sync messages, columns json of peers and peer_sync).
void serialize_inventory(const Inventory& inventory, std::string& out);
std::string write_peer_sync_json(const PeerSync& record);
std::string write_peer_json(const Peer& record);
// The invitation text: one member a line, two spaces a level.
std::string serialize_ticket(const Ticket& ticket);

// The member inventory of a sync message, from its buffered content.
Inventory read_inventory_buffered(const json::Value& buffered);
// Whole texts: a stored row or an invitation; only JSON white space may
// follow the value.
PeerSync read_peer_sync_str(std::string_view text);
Peer read_peer_str(std::string_view text);
Ticket read_ticket_str(std::string_view text);

// What sync refuses in a peer's values that the readers accept:
// "knowledge vector too large" above 64 devices, "invalid knowledge vector
// frontier" for a sequence outside 1..2,000,000 or a hash other than 64 hex
// digits of either case.
void check_knowledge_vector(const KnowledgeVector& vector);
// check_knowledge_vector on events, then the set sizes ("inventory too
// large"), then every id ("invalid inventory hash": not 64 hex digits).
// At most kMaxInventoryStubs stubs.
inline constexpr std::size_t kMaxInventoryStubs = 10000;
void check_inventory(const Inventory& inventory);

}  // namespace korvale::store
