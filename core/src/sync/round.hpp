#pragma once
// One sync round: the initiator's half, which dials a peer, and the
// answering device's half, which runs on an accepted session once its
// first message turned out to be `sync`.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/ids.hpp"
#include "network/noise_session.hpp"
#include "network/session_stream.hpp"
#include "store/bundle.hpp"
#include "store/store.hpp"
#include "sync/message.hpp"
#include "sync/route.hpp"

namespace korvale::sync {

// Gives a connected stream to the peer's address on the round's transport.
using ConnectFn = std::function<std::unique_ptr<network::SessionStream>()>;

// Runs one round with the peer at `address` and gives the state hash both
// devices agreed on; the peer's sync record then holds it. The own and the
// peer's grant are checked before anything is dialled.
std::string sync_with_peer(store::Store& store, const Uuid& peer, std::string_view address, TransportKind transport,
                           const ConnectFn& connect);
// The same, dialling a direct-tcp address; the peer-to-peer transport
// is not built yet ("p2p transport unavailable").
std::string sync_with_peer(store::Store& store, const Uuid& peer, std::string_view address, TransportKind transport);

// Stores the authority's revocation of this device that a peer answered
// with; "revocation targets another device" for anyone else's.
void apply_peer_revocation(store::Store& store, const store::SignedRevocation& revocation);

// The answering half, given the session's first message. A revoked caller
// is sent its revocation and the round ends as a success.
void answer_sync(store::Store& store, network::NoiseSession& session, const Sync& request);

}  // namespace korvale::sync
