#pragma once
// Known peers (where each member device was last reached) and peer sync
// records (the last round that ended on agreeing state hashes).
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "store/store.hpp"
#include "store/sync_state.hpp"

namespace korvale::sync {

inline constexpr std::size_t kPeerAddressLimit = 1024;

// A grant as the grants table keeps it.
store::SignedGrant read_stored_grant(std::string_view text);

// 1 to 1,024 bytes of UTF-8 without control characters.
bool is_printable_address(std::string_view address) noexcept;
// The same as a check: "peer address must be printable and at most 1024
// characters".
void check_peer_address(std::string_view address);

// Upserts the device's known address. The device needs a stored grant
// ("unknown peer UUID; synchronize grants first") that is neither revoked
// nor foreign, and the address must be printable.
void record_peer(store::Store& store, const store::Peer& peer);

// Upserts the agreed state hash with this device's knowledge vector now.
void record_peer_sync(store::Store& store, const Uuid& device, std::string_view state_hash,
                      const Clock& clock = system_clock());

struct SyncTarget {
    Uuid device;
    std::vector<std::string> addresses;  // in the order to try
    bool operator==(const SyncTarget&) const = default;
};

// Every other member device that is not revoked, with its known address
// first, then its route address; a device known nowhere has none.
std::vector<SyncTarget> list_member_peers(store::Store& store);
// Those of them that have somewhere to be reached.
std::vector<SyncTarget> list_peers_with_routes(store::Store& store);

}  // namespace korvale::sync
