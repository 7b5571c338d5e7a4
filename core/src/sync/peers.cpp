/*
 * Keeps what this device knows of other devices as JSON rows keyed by device UUID, and turns those
 * rows into a list of devices to dial. Writing an address requires a stored grant that passes the
 * device check. The list is built from the grants table, with each grant checked again before its
 * addresses are looked up, so an address row alone never makes a device a target.
 */
#include "sync/peers.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "json/json.hpp"
#include "logbooks/routes.hpp"
#include "projection/chain_heads.hpp"
#include "store/authorize.hpp"
#include "store/bundle.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::sync {

store::SignedGrant read_stored_grant(std::string_view text) { return json::from_text<store::SignedGrant>(text); }

namespace {

// The statement must take the id as parameter 1 and the JSON as parameter 2.
void upsert(store::Connection& connection, std::string_view sql, const std::string& id, const std::string& json) {
    store::Statement stmt(connection, sql);
    stmt.bind(1, std::string_view(id));
    stmt.bind(2, std::string_view(json));
    stmt.step();
}

void add_once(std::vector<std::string>& list, const std::string& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

}  // namespace

bool is_printable_address(std::string_view address) noexcept {
    return !address.empty() && address.size() <= kPeerAddressLimit && text::free_of_controls(address);
}

void check_peer_address(std::string_view address) {
    if (!is_printable_address(address))
        throw Error(fmt::format("peer address must be printable and at most {} characters", kPeerAddressLimit));
}

void record_peer(store::Store& store, const store::Peer& peer) {
    const std::string id = peer.device.to_string();
    const auto grant = store::load_json_by_id(store.connection, store::Table::grants, id, read_stored_grant);
    if (!grant) throw Error("unknown peer UUID; synchronize grants first");
    // The key compared is the grant's own, as no session is open here to supply another; the call
    // matters for its other checks, such as revocation.
    store::check_device_grant(store, *grant, grant->body.device.transport_key);
    check_peer_address(peer.address);
    // A new address for the same device replaces the old one, so a device has at most one known
    // address.
    upsert(store.connection, "INSERT INTO peers(id,json) VALUES (?,?) ON CONFLICT(id) DO UPDATE SET json=excluded.json",
           id, json::to_compact(peer));
}

void record_peer_sync(store::Store& store, const Uuid& device, std::string_view state_hash, const Clock& clock) {
    store::PeerSync record{device, std::string(state_hash), clock.now().seconds,
                           projection::local_knowledge_vector(store.connection)};
    upsert(store.connection,
           "INSERT INTO peer_sync(id,json) VALUES (?,?) ON CONFLICT(id) DO UPDATE SET json=excluded.json",
           device.to_string(), json::to_compact(record));
}

std::vector<SyncTarget> list_member_peers(store::Store& store) {
    const Uuid own = store::load_identity(store.connection).device.id;
    std::map<Uuid, std::string> known;
    for (auto& peer : store::load_table_json(store.connection, store::Table::peers, store::read_peer_str))
        known[peer.device] = std::move(peer.address);
    const std::map<Uuid, std::string> routes = logbooks::current_routes(store);

    std::vector<SyncTarget> targets;
    for (const auto& grant : store::load_table_json(store.connection, store::Table::grants, read_stored_grant)) {
        const Uuid& device = grant.body.device.id;
        if (device == own) continue;
        // A grant that fails the check drops only its own device; without the catch a single
        // revoked member would end the whole listing.
        try {
            store::check_device_grant(store, grant, grant.body.device.transport_key);
        } catch (const Error&) {
            continue;  // revoked, foreign or damaged: never dialled
        }
        SyncTarget target{device, {}};
        // The known address goes in first and the route follows only if it differs: known A with
        // route B gives A, B, while known A with route A gives A once.
        if (const auto k = known.find(device); k != known.end()) target.addresses.push_back(k->second);
        if (const auto r = routes.find(device); r != routes.end()) add_once(target.addresses, r->second);
        targets.push_back(std::move(target));
    }
    return targets;
}

std::vector<SyncTarget> list_peers_with_routes(store::Store& store) {
    std::vector<SyncTarget> targets = list_member_peers(store);
    std::erase_if(targets, [](const SyncTarget& t) { return t.addresses.empty(); });
    return targets;
}

}  // namespace korvale::sync
