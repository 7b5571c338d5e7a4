/*
 * Syncs this logbook with its known peers and words the reason for those it cannot reach. Under an
 * open store the request checks the device's own grant, takes the connection lock and reads
 * preferences and peers; the store is then released and the peers' addresses are filtered by the
 * two switches. Peers with an address left go to the sync workers through callbacks that open
 * stores, dial and record results. The others are handled after the workers return, with a status
 * recorded in the same session state.
 */
#include "handlers/sync/sync.hpp"

#include <algorithm>
#include <utility>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/time.hpp"
#include "handlers/logbook_state.hpp"
#include "handlers/messages.hpp"
#include "network/relay_url.hpp"
#include "session_network/discovery.hpp"
#include "session_network/p2p.hpp"
#include "store/authorize.hpp"
#include "sync/workers.hpp"

namespace korvale::handlers {

namespace {

constexpr Message kNetworkOff{"Sieć jest wyłączona. Włącz sieć lokalną lub Internet w Ustawieniach.",
                              "The network is off. Turn on the local network or the Internet in Settings."};
constexpr Message kInternetRouteUnknown{
    "Trasa internetowa tego urządzenia jest jeszcze nieznana. Zsynchronizuj je raz w tej samej sieci, z włączonym "
    "Internetem na obu komputerach, albo wklej jego adres w „Szczegółach połączenia”.",
    "This device's Internet route is not known yet. Sync it once on the same network with the Internet on on both "
    "computers, or paste its address in “Connection details”."};
constexpr Message kInternetOff{"Internet jest wyłączony w Ustawieniach.", "The Internet is off in Settings."};
constexpr Message kLanOff{"Sieć lokalna jest wyłączona w Ustawieniach.", "The local network is off in Settings."};
constexpr Message kNoPeerAddress{"Brak znanego adresu tego urządzenia.", "No known address for this device."};

// Replaces the device's whole entry, so an earlier confirmed_at or pending count does not survive
// a new outcome.
void record_status(session::Session& session, const Uuid& device, bool ok, const std::optional<std::string>& error) {
    const session::PeerSyncStatus status{.ok = ok,
                                         .checked_at = system_clock().now().seconds,
                                         .error = error,
                                         .confirmed_at = std::nullopt,
                                         .pending = 0};
    try {
        session.connection_state().with([&](session::ConnectionState& s) { s.sync_outcomes[device] = status; });
    } catch (const Error&) {
        // a poisoned state keeps no status
    }
}

}  // namespace

// Judges the full address list against the switches, and more than one sentence can apply. With
// one route address and one direct address and both switches off, the answer is the "Internet is
// off" sentence, a space, and the "local network is off" sentence.
std::string internet_route_unknown_message(const std::vector<std::string>& addresses, bool lan, bool internet) {
    const bool any_route = std::ranges::any_of(addresses, model::is_route_address);
    // all_of is true for an empty list, so a peer without addresses counts as having no direct
    // one.
    const bool any_direct = !std::ranges::all_of(addresses, model::is_route_address);
    std::string out;
    const auto add = [&](const Message& m) {
        if (!out.empty()) out += ' ';
        out += tr(m);
    };
    if (internet && !any_route) add(kInternetRouteUnknown);
    if (!internet && any_route) add(kInternetOff);
    if (!lan && any_direct) add(kLanOff);
    // Reached with nothing said when, for example, the list is empty and the Internet is off.
    if (out.empty()) add(kNoPeerAddress);
    return out;
}

std::pair<std::vector<sync::SyncTarget>, std::vector<sync::SyncTarget>> split_peers_by_route(
    std::vector<sync::SyncTarget> peers) {
    std::pair<std::vector<sync::SyncTarget>, std::vector<sync::SyncTarget>> out;
    // The address check runs before the move, which leaves the element in `peers` emptied.
    for (auto& peer : peers) (peer.addresses.empty() ? out.second : out.first).push_back(std::move(peer));
    return out;
}

std::vector<SyncOutcome> handle_sync(session::Session& session) {
    std::unique_lock<std::mutex> held;
    std::vector<sync::SyncTarget> known;
    requests::SyncPreferences preferences;
    {
        store::Store store = session::open_joined_store(session);
        const store::SignedGrant own = store::own_device_grant(store);
        bool revoked = false;
        try {
            store::check_device_grant(store, own, own.body.device.transport_key);
        } catch (const Error&) {
            // A revoked device stays quiet: it no longer announces itself.
            revoked = true;
        }
        if (revoked) {
            // The revoked case leaves before the connection lock is tried, so it gets an empty
            // answer even while another holder has the lock.
            session_network::stop_discovery(session);
            return {};
        }
        // `held` is declared outside this block, so the lock lasts until the function returns. A
        // request that finds it taken fails at once instead of waiting.
        held = session.try_connection_lock();
        if (!held.owns_lock()) throw Error(messages::connection_busy());
        preferences = effective_sync_preferences(store.connection);
        known = sync::list_member_peers(store);
    }
    const bool lan = preferences.lan;
    const bool internet = preferences.internet;
    // With no known peers, both switches off is no error: the request runs on to an empty result.
    if (!known.empty() && !lan && !internet) throw Error(tr(kNetworkOff));

    std::vector<sync::SyncTarget> filtered;
    // `known` keeps the unfiltered addresses, because the reason for an unreachable peer is worded
    // from all of them.
    for (const auto& peer : known)
        filtered.push_back({peer.device, model::filter_route_addresses(peer.addresses, internet, lan)});
    auto [reachable, unreachable] = split_peers_by_route(std::move(filtered));

    sync::SyncWork work;
    work.peers = std::move(reachable);
    // These callbacks hold `session` by reference, so it must outlive the work.
    work.open_store = [&session] { return session::open_joined_store(session); };
    work.p2p_endpoint = [&session] { session_network::logbook_endpoint(session); };
    work.round = [&session](store::Store& s, const Uuid& peer, std::string_view address,
                            sync::TransportKind transport) {
        // Only the peer-to-peer transport gets a dial function; it fetches the endpoint when
        // called, not when the work is set up.
        if (transport != sync::TransportKind::p2p) return sync::sync_with_peer(s, peer, address, transport);
        return sync::sync_with_peer(s, peer, address, transport, [&]() -> std::unique_ptr<network::SessionStream> {
            return network::p2p_dial_from_thread(*session_network::logbook_endpoint(session), address);
        });
    };
    work.record_outcome = [&session](const Uuid& device, bool ok, const std::optional<std::string>& error) {
        record_status(session, device, ok, error);
    };
    std::vector<SyncOutcome> outcomes;
    for (const auto& result : sync::sync_peers(work)) outcomes.push_back({result.device, result.ok, result.error});

    for (const auto& peer : unreachable) {
        // `filtered` was built one for one from `known`, so the search finds its device and the
        // result is used without an end check.
        const auto all = std::ranges::find(known, peer.device, &sync::SyncTarget::device);
        const std::string why = internet_route_unknown_message(all->addresses, lan, internet);
        record_status(session, peer.device, false, why);
        outcomes.push_back({peer.device, false, why});
    }
    // Worker results come first and unreachable peers after them, so the order can differ from
    // that of `known`.
    return outcomes;
}

}  // namespace korvale::handlers
