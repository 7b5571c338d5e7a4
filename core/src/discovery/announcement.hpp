#pragma once
// Signed announcements: this device of this collection can be reached at
// this address until this time. Made, encoded and sent by the discovery
// worker; a received one that passes every check becomes a known peer
// route.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/ids.hpp"
#include "base/time.hpp"
#include "discovery/datagrams.hpp"
#include "discovery/udp.hpp"
#include "store/store.hpp"
#include "store/sync_state.hpp"

namespace korvale::discovery {

inline constexpr std::int64_t kClockSkewSeconds = 30;
inline constexpr std::int64_t kLongestLifetime = 60;

SignedAnnouncement make_announcement(store::Store& store, std::string_view address, std::int64_t lifetime,
                                     const Clock& clock = system_clock());
// The datagram: compact JSON of the signed envelope, at most 4,096 bytes.
std::string encode_announcement(store::Store& store, std::string_view address, std::int64_t lifetime,
                                const Clock& clock = system_clock());
void send_announcement(store::Store& store, const network::Socket& socket, const SocketAddress& target,
                       std::string_view address, std::int64_t lifetime, const Clock& clock = system_clock());

// "malformed announcement" over the reader's error, or accept_announcement.
store::Peer receive_announcement(store::Store& store, ByteView datagram, const Clock& clock = system_clock());
// Checks the announcement (collection, time window, address, grant,
// signature, not our own), records the route and gives it.
store::Peer accept_announcement(store::Store& store, const SignedAnnouncement& signed_announcement,
                                const Clock& clock = system_clock());

// The collection a datagram announces, read without any check.
std::optional<Uuid> peek_announcement_collection(ByteView datagram);

}  // namespace korvale::discovery
