#pragma once
// The answering device's side of an accepted session, whichever transport
// brought it: its own checks, the responder handshake, the first message's
// branch, and the one fixed refusal the caller gets after a failure.
#include <cstddef>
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
// The reasons a caller is told, each one that only the caller's operator
// can act on: this device's disk is full, or the invitation a joiner holds
// was used by another device, so only a new one helps. A caller that does
// not know the text shows it after "peer: " as any refusal.
inline constexpr std::string_view kRejectedOutOfSpace = "request rejected; the answering device is out of disk space";
inline constexpr std::string_view kRejectedInvitationUsed =
    "request rejected; the invitation was already used by another device";

// The pairing branches of an answering session (pair_code_request, pair,
// pair_request as the first message). Without them every pairing call is
// refused with "pairing refused on the other device".
using PairingBranch = std::function<void(store::Store&, network::NoiseSession&, const Message&)>;

// How far an answering session's caller has come, for the slots of its
// logbook: it proved a key in the handshake, then it may converse (a device
// granted here, or a first message whose grant or pairing this device can
// serve). `admitted` gives false when no session slot is free. Either may be
// empty.
struct CallerProgress {
    std::function<void()> handshake_done;
    std::function<bool()> admitted;
};

// The largest first message of a caller whose key no grant here names
// that is read into a tree before anything vouches for it; a larger one
// must be a sync whose grant passes first. Pairing and refusals are far
// smaller.
inline constexpr std::size_t kUnplacedMessageTree = 65'536;

// Whether a grant stored here, not revoked, names this transport key.
bool granted_caller(store::Store& store, std::string_view peer_key);

// Reads the first message and runs its branch; "unexpected initial
// request" for a kind that cannot open a conversation. A caller that no
// grant here names is admitted by what its message carries before the
// message is parsed whole.
void answer_session(store::Store& store, network::NoiseSession& session, const PairingBranch& pairing,
                    const CallerProgress& progress = {});

// The whole answering conversation on `stream`, which it consumes. A
// failure of this device's own checks closes the stream before the
// handshake; a later one is answered with kRequestRejected, or with
// kRejectedOutOfSpace when this device's disk is full, or with
// kRejectedInvitationUsed for a joiner whose invitation another device
// used. The real reason is what it throws.
void respond_session(store::Store& store, std::unique_ptr<network::SessionStream> stream, const PairingBranch& pairing,
                     const CallerProgress& progress = {}, const network::HandshakeOptions& options = {});

}  // namespace korvale::sync
