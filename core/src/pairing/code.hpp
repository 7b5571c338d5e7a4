#pragma once
// Pairing by code: the code proofs, the host's share of the exchange and
// the whole joining side, which runs on a thread of its own.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "network/noise_session.hpp"
#include "pairing/state.hpp"
#include "store/store.hpp"
#include "sync/round.hpp"

namespace korvale::pairing {

inline constexpr std::string_view kProofLabel = "korvale-pair-code-v1";
inline constexpr std::string_view kHostRole = "host";
inline constexpr std::string_view kJoinerRole = "joiner";
// How long the joiner's session lasts once the host's operator decides.
inline constexpr std::int64_t kDecisionSeconds = 120;

// HMAC-SHA256 under the SPAKE2 key over the label, the session binding and
// the role.
Bytes pair_code_proof(const SecretBytes& key, ByteView binding, std::string_view role);
// Exactly 32 bytes equal to the expected proof, compared in constant time.
bool check_pair_code_proof(const SecretBytes& key, ByteView binding, std::string_view role, ByteView received);

// Whether `code` is exactly eight ASCII digits.
bool is_pairing_code(std::string_view code) noexcept;

// Moves the session's deadline and its stream's to now + seconds, earlier or
// later than they stood.
void set_session_deadline(network::NoiseSession& session, std::int64_t seconds);

// The host's share, once an attempt gave it `code`: its SPAKE2 message and
// proof out, the joiner's proof in and checked ("invalid code exchange",
// "missing code proof", "invalid code proof").
void host_code_steps(network::NoiseSession& session, ByteView exchange, const SecretBytes& code);

// What request_pairing hands to the joining thread.
struct JoinerJob {
    std::function<store::Store()> open_store;
    std::string address;  // the host, as dialled
    SecretBytes code;
    std::optional<std::string> own_address;
    std::shared_ptr<PairingSite> session;  // its pairing state shows the progress
    sync::ConnectFn connect;               // dials the host
};

// The joining side up to a stored membership; the failure is what it
// throws. `authenticated` runs once both proofs matched.
void join_by_code(store::Store& store, const JoinerJob& job, const std::function<void()>& authenticated);

// The body of the "korvale-pairing" thread: join_by_code, its progress in
// `asking`, its failure in the pairing failure, the code wiped at the end.
void pairing_joiner_thread(JoinerJob job);

}  // namespace korvale::pairing
