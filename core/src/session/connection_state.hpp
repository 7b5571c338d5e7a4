#pragma once
// What a logbook session knows about its network in memory: the addresses
// it listens on, discovery, the pairing window and the outcome of the last
// sync with each device. The listener, discovery, pairing and sync workers
// write it under the session's connection-state lock; the snapshot copies it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/ids.hpp"
#include "crypto/records.hpp"
#include "json/json.hpp"
#include "session/progress.hpp"

namespace korvale::session {

struct DiscoveryStatus {
    std::string endpoint;                   // what this device announces
    std::optional<std::string> announced;   // as the discovery worker records it
    std::optional<std::int64_t> last_seen;  // Unix seconds of another device's last announcement
    bool operator==(const DiscoveryStatus&) const = default;
};

// A device that gave the right pairing code and waits to be admitted.
struct PendingPairing {
    std::string number;  // the comparison number both devices show
    crypto::Device device;
    bool operator==(const PendingPairing&) const = default;
};

// Carries the operator's one answer to the device that waits for it. The
// waiting side stops listening when it gives up; a later send then fails.
class PairingReply {
public:
    // False when nobody listens any more.
    bool send(bool accept) {
        std::lock_guard lock(mutex_);
        if (!listening_ || answer_) return false;
        answer_ = accept;
        changed_.notify_all();
        return true;
    }
    // The answer, if one came before the wait of `slice` ended.
    std::optional<bool> wait_for(std::chrono::milliseconds slice) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, slice, [&] { return answer_.has_value(); });
        return answer_;
    }
    void stop_listening() {
        std::lock_guard lock(mutex_);
        listening_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<bool> answer_;
    bool listening_ = true;
};

// This device's own request to join another one.
enum class PairingAsking { connecting, authenticated };

// The last sync with one device, as the session saw it or peer_sync holds it.
struct PeerSyncStatus {
    bool ok = false;
    std::int64_t checked_at = 0;  // Unix seconds
    std::optional<std::string> error;
    std::optional<std::int64_t> confirmed_at;  // Unix seconds
    std::uint64_t pending = 0;                 // this device's changes the other has not confirmed
    bool operator==(const PeerSyncStatus&) const = default;
};

struct ConnectionState {
    SessionCallbacks callbacks;
    std::optional<std::string> lan_address;  // the local-network listener's socket address
    std::optional<std::string> p2p_address;  // the peer-to-peer route address
    std::optional<DiscoveryStatus> discovery;
    std::optional<std::string> pairing_code;
    std::optional<std::int64_t> pairing_deadline_ns;  // monotonic; the window is open before it
    std::uint32_t failed_pairing_attempts = 0;
    std::optional<PendingPairing> pending_pairing;
    std::shared_ptr<PairingReply> pairing_reply;  // present while a device waits
    std::optional<PairingAsking> asking;
    std::optional<std::string> pairing_failure;
    std::optional<std::string> network_error;
    std::optional<std::string> connection_diagnostic;
    std::map<Uuid, PeerSyncStatus> sync_outcomes;
};

constexpr auto json_record(json::type_t<DiscoveryStatus>) {
    return json::record<DiscoveryStatus>("DiscoveryStatus", json::field("endpoint", &DiscoveryStatus::endpoint),
                                         json::optional("announced", &DiscoveryStatus::announced),
                                         json::optional("last_seen", &DiscoveryStatus::last_seen));
}
constexpr auto json_record(json::type_t<PendingPairing>) {
    return json::record<PendingPairing>("PendingPairing", json::field("number", &PendingPairing::number),
                                        json::field("device", &PendingPairing::device));
}
constexpr auto json_enum(json::type_t<PairingAsking>) {
    return json::enumeration<PairingAsking>(
        {{PairingAsking::connecting, "connecting"}, {PairingAsking::authenticated, "authenticated"}});
}
constexpr auto json_record(json::type_t<PeerSyncStatus>) {
    return json::record<PeerSyncStatus>("PeerSyncStatus", json::field("ok", &PeerSyncStatus::ok),
                                        json::field("checked_at", &PeerSyncStatus::checked_at),
                                        json::optional("error", &PeerSyncStatus::error),
                                        json::optional("confirmed_at", &PeerSyncStatus::confirmed_at),
                                        json::field("pending", &PeerSyncStatus::pending));
}

}  // namespace korvale::session
