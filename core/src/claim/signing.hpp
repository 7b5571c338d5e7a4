#pragma once
// Signing, verifying and naming the signed claim records. Each function
// fixes its record's domain tag, so no caller can sign one kind of record
// under another's. The digests are the lower-case hex SHA-256 of the
// canonical JSON of the record named; they identify rows and claims.
// Pinned by core/tests/claim/signing_test.cpp.
#include <string>
#include <string_view>

#include "claim/records.hpp"

namespace korvale::claim {

// Signs with a device secret (64 hex digits); throws on a malformed secret.
SignedQsoClaim sign_qso_claim(QsoClaim body, std::string_view secret);
SignedPeerLink sign_peer_link(PeerLinkRecord body, std::string_view secret);
SignedMatchProof sign_match_proof(PeerMatchProof body, std::string_view secret);

// Returns when the envelope's signer is expected_key and its signature holds
// over the body; throws "unexpected signing key", the key parser's error or
// "signature error: <cause>" otherwise.
void verify_qso_claim(const SignedQsoClaim& envelope, std::string_view expected_key);
void verify_peer_link(const SignedPeerLink& envelope, std::string_view expected_key);
void verify_match_proof(const SignedMatchProof& envelope, std::string_view expected_key);

// The name of a claim between logbooks.
std::string signed_qso_claim_digest(const SignedQsoClaim& claim);
// The row id of an imported claim.
std::string claim_envelope_digest(const ClaimEnvelope& envelope);
// The row id of an issued claim.
std::string local_claim_digest(const LocalClaim& claim);
std::string signed_match_proof_digest(const SignedMatchProof& proof);
std::string signed_peer_link_digest(const SignedPeerLink& link);

}  // namespace korvale::claim
