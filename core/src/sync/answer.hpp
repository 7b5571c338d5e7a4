#pragma once
// The answering device's side of an accepted session, whichever transport
// brought it: its own checks, the responder handshake, the first message's
// branch, and the one fixed refusal the caller gets after a failure.
#include <functional>
#include <memory>
#include <string_view>

#include "network/noise_session.hpp"
#include "network/session_stream.hpp"
#include "store/store.hpp"
#include "sync/message.hpp"

namespace korvale::sync {

// What a caller learns of any failure after the handshake; the reason stays
// on this device.
inline constexpr std::string_view kRequestRejected =
    "request rejected; check peer authorization, protocol and event history";

// The pairing branches of an answering session (pair_code_request, pair,
// pair_request as the first message). Without them every pairing call is
// refused with "pairing refused on the other device".
using PairingBranch = std::function<void(store::Store&, network::NoiseSession&, const Message&)>;

// Reads the first message and runs its branch; "unexpected initial
// request" for a kind that cannot open a conversation.
void answer_session(store::Store& store, network::NoiseSession& session, const PairingBranch& pairing);

// The whole answering conversation on `stream`, which it consumes. A
// failure of this device's own checks closes the stream before the
// handshake; a later one is answered with kRequestRejected. The real
// reason is what it throws.
void respond_session(store::Store& store, std::unique_ptr<network::SessionStream> stream, const PairingBranch& pairing,
                     const network::HandshakeOptions& options = {});

}  // namespace korvale::sync
