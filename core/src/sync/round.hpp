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
// peer's grant are checked before anything is dialled. The handshake's
// options are the product's but where a test sets its clock.
std::string sync_with_peer(store::Store& store, const Uuid& peer, std::string_view address, TransportKind transport,
                           const ConnectFn& connect, const network::HandshakeOptions& options = {});
// The same, dialling a direct-tcp address. A p2p round needs the session's
// peer transport and goes through the overload above; here it fails with
// "p2p transport unavailable".
std::string sync_with_peer(store::Store& store, const Uuid& peer, std::string_view address, TransportKind transport);

// Carried by the error of a round that ended with the two devices' states
// apart ("peer acknowledgement differs from local durable state; retry
// synchronization").
extern const ErrorMark kStatesApart;

// Rounds one sync with a peer may take while they end apart.
inline constexpr int kRoundsWhileApart = 3;

// Runs `round` (one whole round, connection included) again while it ends
// with the states apart, at most kRoundsWhileApart times in all, and gives
// the hash of the first that agrees. A round ends apart when either
// device's state changed while it ran: a round with a third device, an
// edit, content a revocation learned late wants back. The next round
// carries what changed, so the operator sees no failure to retry by hand.
// Any other failure, or the last round apart, is thrown.
std::string sync_until_agreed(const std::function<std::string()>& round);

// Stores the authority's revocation of this device that a peer answered
// with; "revocation targets another device" for anyone else's.
void apply_peer_revocation(store::Store& store, const store::SignedRevocation& revocation);

// The answering half, given the session's first message. A revoked caller
// is sent its revocation and the round ends as a success.
void answer_sync(store::Store& store, network::NoiseSession& session, const Sync& request);

}  // namespace korvale::sync
