/*
 * Wraps a record body in a signed envelope, checks such an envelope against an expected key, and
 * digests records, all by handing over to the crypto and JSON helpers. The tag passed when
 * verifying has to be the one used when signing the same kind of record, so the two functions for
 * a kind change together.
 */
#include "claim/signing.hpp"

#include <utility>

#include "crypto/signature.hpp"

namespace korvale::claim {

SignedQsoClaim sign_qso_claim(QsoClaim body, std::string_view secret) {
    return crypto::sign_envelope(std::move(body), secret, crypto::tag::qso_claim);
}
SignedPeerLink sign_peer_link(PeerLinkRecord body, std::string_view secret) {
    return crypto::sign_envelope(std::move(body), secret, crypto::tag::peer_link);
}
SignedMatchProof sign_match_proof(PeerMatchProof body, std::string_view secret) {
    return crypto::sign_envelope(std::move(body), secret, crypto::tag::peer_match_proof);
}

void verify_qso_claim(const SignedQsoClaim& envelope, std::string_view expected_key) {
    crypto::verify_envelope(envelope, expected_key, crypto::tag::qso_claim);
}
void verify_peer_link(const SignedPeerLink& envelope, std::string_view expected_key) {
    crypto::verify_envelope(envelope, expected_key, crypto::tag::peer_link);
}
void verify_match_proof(const SignedMatchProof& envelope, std::string_view expected_key) {
    crypto::verify_envelope(envelope, expected_key, crypto::tag::peer_match_proof);
}

// Each digest covers the whole record passed in, so the digest of a ClaimEnvelope cannot stand in
// for that of the SignedQsoClaim inside it.
std::string signed_qso_claim_digest(const SignedQsoClaim& claim) { return json::digest_of(claim); }
std::string claim_envelope_digest(const ClaimEnvelope& envelope) { return json::digest_of(envelope); }
std::string local_claim_digest(const LocalClaim& claim) { return json::digest_of(claim); }
std::string signed_match_proof_digest(const SignedMatchProof& proof) { return json::digest_of(proof); }
std::string signed_peer_link_digest(const SignedPeerLink& link) { return json::digest_of(link); }

}  // namespace korvale::claim
