#pragma once
// One sync over every known peer: up to four workers take peers off a
// shared counter, and each tries a peer's addresses in order until one
// round succeeds.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "store/store.hpp"
#include "sync/peers.hpp"
#include "sync/round.hpp"
#include "sync/route.hpp"

namespace korvale::sync {

inline constexpr std::size_t kSyncWorkers = 4;

struct PeerSyncResult {
    std::uint64_t index = 0;           // the peer's place in the list
    std::optional<std::string> error;  // none on success
    Uuid device;
    bool ok = false;
    bool operator==(const PeerSyncResult&) const = default;
};

// What the workers of one sync share. The hooks are the session's: each
// worker opens its own store, asks for the peer-to-peer endpoint before a
// `p2p` address (its error fails that attempt alone), runs a round and
// records each peer's outcome as soon as it is known.
struct SyncWork {
    std::vector<SyncTarget> peers;
    std::atomic<std::size_t> next{0};
    std::function<store::Store()> open_store;
    std::function<void()> p2p_endpoint;
    std::function<std::string(store::Store&, const Uuid&, std::string_view address, TransportKind)> round =
        [](store::Store& s, const Uuid& peer, std::string_view address, TransportKind transport) {
            return sync_with_peer(s, peer, address, transport);
        };
    std::function<void(const Uuid&, bool ok, const std::optional<std::string>& error)> record_outcome;
};

// The body of one worker: peers until the counter passes the last one.
// A peer's failure is its result, never the worker's end.
std::vector<PeerSyncResult> sync_worker_thread(SyncWork& work);

// min(peers, 4) workers over the same work; their results by index. A
// worker that ends abnormally fails the whole sync once all have ended.
std::vector<PeerSyncResult> sync_peers(SyncWork& work);

}  // namespace korvale::sync
