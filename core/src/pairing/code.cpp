/*
 * Runs the code exchange for both sides of pairing, and the joiner's thread. Each side turns the
 * code into a SPAKE2 message, derives a key from the other's message and proves that key with an
 * HMAC over the session binding and its own role. The order is fixed: request, host's exchange
 * with its proof, joiner's proof, a wait for the host's operator, then `paired` and the log's
 * name. join_by_code stores the membership only after the grants have been checked, and
 * pairing_joiner_thread reports progress and result through the shared pairing state.
 */
#include "pairing/code.hpp"

#include <algorithm>
#include <variant>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "logbooks/membership.hpp"
#include "pairing/log_name.hpp"
#include "pairing/messages.hpp"
#include "pairing/spake2.hpp"
#include "store/authorize.hpp"
#include "sync/peers.hpp"
#include "sync/session_messages.hpp"

namespace korvale::pairing {

namespace {

constexpr std::string_view kMissingProof = "missing code proof";
constexpr std::string_view kInvalidProof = "invalid code proof";

// A read whose every failure, the peer's refusal included, is `message`.
sync::Message read_or(network::NoiseSession& session, const std::string& message) {
    try {
        return sync::read_message(session);
    } catch (const Error& e) {
        throw Error(message, e);
    }
}

}  // namespace

// The role keeps the two proofs of one session apart: the host's proof sent back to it fails,
// because the expected input ends in "joiner" and not "host". The binding ties a proof to this
// session, so both devices must join the same parts in the same order.
Bytes pair_code_proof(const SecretBytes& key, ByteView binding, std::string_view role) {
    Bytes input(kProofLabel.begin(), kProofLabel.end());
    input.insert(input.end(), binding.begin(), binding.end());
    input.insert(input.end(), role.begin(), role.end());
    const Digest mac = hmac_sha256(key.view(), input);
    return Bytes(mac.begin(), mac.end());
}

bool check_pair_code_proof(const SecretBytes& key, ByteView binding, std::string_view role, ByteView received) {
    const Bytes expected = pair_code_proof(key, binding, role);
    // Every length but 32 is a mismatch; equal lengths compare in full.
    if (received.size() != expected.size()) return false;
    return constant_time_equal(expected, received);
}

bool is_pairing_code(std::string_view code) noexcept {
    // Comparing with '0' and '9' keeps the test independent of the locale; "1234567", "12 45678"
    // and an empty string all give false.
    return code.size() == 8 && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void set_session_deadline(network::NoiseSession& session, std::int64_t seconds) {
    const network::Instant at = session.clock->now_ns() + seconds * network::kNanosPerSecond;
    session.deadline = at;
    session.stream->set_stream_deadline(at);
}

void host_code_steps(network::NoiseSession& session, ByteView exchange, const SecretBytes& code) {
    Spake2Start host = spake2_start_host(code.text());
    SecretBytes key;
    try {
        // Two different codes do not fail here: the keys simply differ, and the mismatch shows
        // when the joiner's proof is checked. A failure here means an exchange that could not be
        // used at all.
        key = spake2_finish(host.state, exchange);
    } catch (const Error&) {
        throw Error(std::string(messages::kInvalidExchange.en));
    }
    sync::write_message(
        session, sync::Message(sync::PairCodeExchange{host.message, pair_code_proof(key, session.binding, kHostRole)}));
    sync::Message reply = read_or(session, std::string(kMissingProof));
    const auto* proof = std::get_if<sync::PairCodeProof>(&reply);
    if (!proof) throw Error(std::string(kMissingProof));
    if (!check_pair_code_proof(key, session.binding, kJoinerRole, proof->proof))
        throw Error(std::string(kInvalidProof));
}

void join_by_code(store::Store& store, const JoinerJob& job, const std::function<void()>& authenticated) {
    auto stream = job.connect();
    if (store::has_context(store.connection)) throw Error(tr(messages::kAlreadyInLog));
    if (!is_pairing_code(job.code.text())) throw Error(tr(messages::kCodeDigits));
    const store::DeviceSecrets own = store::check_secure_storage(store);
    // No peer key is known in advance, hence std::nullopt; the host's proof over session.binding
    // vouches for the peer, whose key later picks out its grant.
    network::NoiseSession session =
        network::dial_noise_session(std::move(stream), own.secrets.transport_secret.text(), std::nullopt, ByteView{});

    Spake2Start joiner = spake2_start_joiner(job.code.text());
    sync::write_message(session, sync::Message(sync::PairCodeRequest{own.device, joiner.message, job.own_address}));
    sync::Message first = read_or(session, tr(messages::kPairingUnavailable));
    const auto* exchange = std::get_if<sync::PairCodeExchange>(&first);
    if (!exchange) throw Error(tr(messages::kPairingUnavailable));
    SecretBytes key;
    try {
        key = spake2_finish(joiner.state, exchange->exchange);
    } catch (const Error&) {
        throw Error(tr(messages::kInvalidExchange));
    }
    // The joiner proves nothing before the host has proven the code.
    if (!check_pair_code_proof(key, session.binding, kHostRole, exchange->proof)) throw Error(tr(messages::kWrongCode));
    sync::write_message(session,
                        sync::Message(sync::PairCodeProof{pair_code_proof(key, session.binding, kJoinerRole)}));
    key.clear();

    // The host's operator now has to decide, so the deadline moves to 120 seconds from here; the
    // host does the same after checking the joiner's proof.
    set_session_deadline(session, kDecisionSeconds);
    if (authenticated) authenticated();
    sync::Message second = read_or(session, tr(messages::kRejectedOrLate));
    const auto* paired = std::get_if<sync::Paired>(&second);
    if (!paired) throw Error(tr(messages::kRejectedOrLate));
    const auto& grants = paired->grants;
    if (std::none_of(grants.begin(), grants.end(), [&](const auto& g) { return g.body.device == own.device; }))
        throw Error(tr(messages::kNoPermission));
    // The host is the grant whose transport key this session runs with; its id is then stored with
    // the address that was dialled.
    const auto host = std::find_if(grants.begin(), grants.end(),
                                   [&](const auto& g) { return g.body.device.transport_key == session.peer_key; });
    if (host == grants.end()) throw Error(tr(messages::kNoHostPermission));
    const Uuid host_id = host->body.device.id;
    logbooks::join_collection(store, paired->context, grants, paired->logbook);
    sync::record_peer(store, store::Peer{host_id, job.address});
    receive_log_name(session, store);
}

void pairing_joiner_thread(JoinerJob job) {
    PairingSite& session = *job.session;
    // Stays empty on success, so the final update also removes a failure left by an earlier run.
    std::optional<std::string> failure;
    try {
        store::Store store = job.open_store();
        join_by_code(store, job, [&] {
            try {
                session.with_pairing_state([](PairingState& s) { s.asking = PairingAsking::authenticated; });
            } catch (const Error&) {
                // a poisoned state skips the update
            }
            session.notify_changed();
        });
    } catch (const Error& e) {
        failure = e.full_text();
    } catch (const std::exception& e) {
        failure = std::string(e.what());
    }
    job.code.clear();
    try {
        // Both fields change in one call and the notification follows it, so a listener that reads
        // the state then finds the finished result.
        session.with_pairing_state([&](PairingState& s) {
            s.asking.reset();
            s.pairing_failure = failure;
        });
    } catch (const Error&) {
        // a poisoned state is left as it is
    }
    session.notify_changed();
}

}  // namespace korvale::pairing
