#pragma once
// What a logbook session knows about its network in memory: the addresses
// it listens on, discovery, the pairing window and the outcome of the last
// sync with each device. The listener, discovery, pairing and sync workers
// write it under the session's connection-state lock; the snapshot copies it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "pairing/state.hpp"
#include "session/progress.hpp"

namespace korvale::session {

struct DiscoveryStatus {
    std::string endpoint;                   // what this device announces
    std::optional<std::string> announced;   // as the discovery worker records it
    std::optional<std::int64_t> last_seen;  // Unix seconds of another device's last announcement
    bool operator==(const DiscoveryStatus&) const = default;
};

// The last sync with one device, as the session saw it or peer_sync holds it.
struct PeerSyncStatus {
    bool ok = false;
    std::int64_t checked_at = 0;  // Unix seconds
    std::optional<std::string> error;
    std::optional<std::int64_t> confirmed_at;  // Unix seconds
    std::uint64_t pending = 0;                 // this device's changes the other has not confirmed
    bool operator==(const PeerSyncStatus&) const = default;
};

// The pairing state is pairing's own record (pairing/state.hpp), kept here
// under the same lock.
struct ConnectionState : pairing::PairingState {
    SessionCallbacks callbacks;
    std::optional<std::string> lan_address;  // the local-network listener's socket address
    std::optional<std::string> p2p_address;  // the peer-to-peer route address
    std::optional<DiscoveryStatus> discovery;
    std::optional<std::string> network_error;
    std::optional<std::string> connection_diagnostic;
    std::map<Uuid, PeerSyncStatus> sync_outcomes;
};

constexpr auto json_record(json::type_t<DiscoveryStatus>) {
    return json::record<DiscoveryStatus>("DiscoveryStatus", json::field("endpoint", &DiscoveryStatus::endpoint),
                                         json::optional("announced", &DiscoveryStatus::announced),
                                         json::optional("last_seen", &DiscoveryStatus::last_seen));
}
constexpr auto json_record(json::type_t<PeerSyncStatus>) {
    return json::record<PeerSyncStatus>("PeerSyncStatus", json::field("ok", &PeerSyncStatus::ok),
                                        json::field("checked_at", &PeerSyncStatus::checked_at),
                                        json::optional("error", &PeerSyncStatus::error),
                                        json::optional("confirmed_at", &PeerSyncStatus::confirmed_at),
                                        json::field("pending", &PeerSyncStatus::pending));
}

}  // namespace korvale::session
