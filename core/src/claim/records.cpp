/*
 * Gives each stand-alone claim record a plain function from text to typed value, so that callers
 * such as the table loaders can pass it by name. The JSON tables in the header decide what is
 * accepted.
 */
#include "claim/records.hpp"

namespace korvale::claim {

QsoClaim read_qso_claim(std::string_view text) { return json::from_text<QsoClaim>(text); }
ClaimEnvelope read_claim_envelope(std::string_view text) { return json::from_text<ClaimEnvelope>(text); }
LocalClaim read_local_claim(std::string_view text) { return json::from_text<LocalClaim>(text); }
SignedMatchProof read_signed_peer_match_proof(std::string_view text) { return json::from_text<SignedMatchProof>(text); }
SignedPeerLink read_signed_peer_link_record(std::string_view text) { return json::from_text<SignedPeerLink>(text); }
PeerLink read_peer_link(std::string_view text) { return json::from_text<PeerLink>(text); }

// Without an argument both flags stay false; one that is given must read as a full Divergence.
Divergence read_divergence_request(const json::Value* accepted) {
    if (!accepted) return {};
    return json::from_content<Divergence>(*accepted);
}

std::string claim_to_pretty_json(const ClaimEnvelope& envelope) { return json::to_pretty(envelope); }

}  // namespace korvale::claim
