/*
 * Answers a session whose first message asks for pairing. pairing_branch picks the handler by
 * message type; the code path needs a code attempt, a matching proof and the operator's consent,
 * while the `pair` path works with an invitation token. Both then enrol the device and hand over
 * to finish_enrolment, which sends `paired` and the log's name. Each handler calls check_binding
 * before it acts on the device a request describes, and a refusal leaves as a thrown Error.
 */
#include "pairing/host.hpp"

#include <optional>
#include <string>
#include <variant>

#include "base/error.hpp"
#include "crypto/keys.hpp"
#include "logbooks/membership.hpp"
#include "pairing/code.hpp"
#include "pairing/log_name.hpp"
#include "pairing/messages.hpp"
#include "store/authorize.hpp"
#include "sync/peers.hpp"
#include "sync/session_messages.hpp"

namespace korvale::pairing {

namespace {

constexpr std::string_view kBindingMismatch = "pairing transport binding mismatch";
constexpr std::string_view kInvalidRequest = "invalid pairing request";
constexpr std::string_view kRefused = "pairing refused";
constexpr std::string_view kRefusedOnOtherDevice = "pairing refused on the other device";
constexpr std::size_t kTokenLength = 64;

// The session was set up with peer_key, while the device in the request is only a claim. Without
// this match, grants could go to a device other than the one on the line.
void check_binding(const crypto::Device& device, const network::NoiseSession& session) {
    if (device.transport_key != session.peer_key) throw Error(std::string(kBindingMismatch));
}

// The joiner's address is kept when it reads; pairing goes on without it.
void record_joining_address(store::Store& store, const crypto::Device& device,
                            const std::optional<std::string>& address) {
    if (!address) return;
    try {
        sync::record_peer(store, store::Peer{device.id, *address});
    } catch (const Error&) {
    }
}

// Called after enroll_peer, so the device is already admitted here. `paired` must go out before
// the name, since the joiner reads one message as `paired` and only then takes deltas.
void finish_enrolment(store::Store& store, network::NoiseSession& session, const crypto::Device& device,
                      const std::optional<std::string>& address, std::vector<store::SignedGrant> grants) {
    record_joining_address(store, device, address);
    const store::Context context = store::require_context(store);
    sync::write_message(session, sync::Message(sync::Paired{context, std::move(grants), std::nullopt}));
    send_log_name(session, store);
}

}  // namespace

void answer_pair_code_request(store::Store& store, network::NoiseSession& session, const sync::PairCodeRequest& request,
                              PairingHooks& hooks) {
    check_binding(request.device, session);
    store::check_device(request.device);
    // Asked for only after the device checks, so a request that fails those never reaches the
    // hooks. No value ends the pairing before any SPAKE2 work.
    std::optional<SecretBytes> code = hooks.take_code_attempt();
    if (!code) throw Error(tr(messages::kPairingClosed));
    host_code_steps(session, request.exchange, *code);
    const PendingPairing pending{"", request.device};
    set_session_deadline(session, kDecisionSeconds);
    // The proof shows that the joiner knows the code; the operator still has to agree, and nothing
    // is enrolled before that.
    if (!hooks.await_pairing_answer(pending, *code)) throw Error(std::string(kRefused));
    code->clear();
    auto grants = logbooks::enroll_peer(store, request.device, std::nullopt);
    finish_enrolment(store, session, request.device, request.address, std::move(grants));
}

void answer_pair(store::Store& store, network::NoiseSession& session, const sync::Pair& request) {
    // The token's length is checked before enrolment: 64 characters pass, 63 or 65 are refused.
    if (request.protocol != sync::kMeshProtocol || request.token.size() != kTokenLength)
        throw Error(std::string(kInvalidRequest));
    check_binding(request.device, session);
    auto grants = logbooks::enroll_peer(store, request.device, request.token);
    finish_enrolment(store, session, request.device, request.address, std::move(grants));
}

void answer_pair_request(store::Store&, network::NoiseSession& session, const sync::PairRequest& request,
                         PairingHooks& hooks) {
    if (request.protocol != sync::kMeshProtocol) throw Error(std::string(kInvalidRequest));
    check_binding(request.device, session);
    store::check_device(request.device);
    const PendingPairing pending{crypto::pairing_comparison_code(session.binding), request.device};
    if (!hooks.approve_pair_request(pending)) throw Error(std::string(kRefusedOnOtherDevice));
    throw Error(std::string(kRefusedOnOtherDevice));  // no hooks admit devices this way
}

sync::PairingBranch pairing_branch(std::shared_ptr<PairingHooks> hooks) {
    // The lambda holds its own shared_ptr, so the hooks live at least as long as the branch.
    return [hooks](store::Store& store, network::NoiseSession& session, const sync::Message& first) {
        if (const auto* code = std::get_if<sync::PairCodeRequest>(&first))
            return answer_pair_code_request(store, session, *code, *hooks);
        if (const auto* pair = std::get_if<sync::Pair>(&first)) return answer_pair(store, session, *pair);
        if (const auto* request = std::get_if<sync::PairRequest>(&first))
            return answer_pair_request(store, session, *request, *hooks);
        throw Error("unexpected initial request");
    };
}

}  // namespace korvale::pairing
