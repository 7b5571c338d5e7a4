/*
 * Signs sample claims, peer links and match proofs with known keys, turns them into JSON text and
 * checks what verification says once that text is read back. The refusal test drives one table of
 * deferred calls: each entry holds its finished text and is run later through error_of, so a
 * thrown error becomes a message to compare. The digest test compares each digest function with a
 * SHA-256 taken directly over the canonical JSON. The sample builders return fixed values, so a
 * failure points at signing, verification or serialisation and not at changing input.
 */
#include "claim/signing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/hash.hpp"
#include "support/claim_samples.hpp"
#include "support/error_of.hpp"

namespace korvale::claim {
namespace {

using namespace testing_support::claims;
using testing_support::error_of;

PeerLinkRecord sample_link() {
    return {std::string(kPeerLinkFormat), *parse_uuid("6f1c2a9e-0b7d-4c1e-9a3f-2d5e8b7c4a10"), public_of(kStranger),
            "Q1ABC", "2024-05-03T10:00:00Z"};
}

// The two claim digests and the commitment are filler of 64 hex digits, the length of a SHA-256 in
// hex, with no claims behind them. The profile's 120 is what the ":120," alteration below looks
// for in the compact text.
PeerMatchProof sample_proof() {
    PeerMatchProof p;
    p.format = std::string(kMatchProofFormat);
    p.proof_id = *parse_uuid("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
    p.profile = {std::string(kMatchProfileId), 120, 1000, 5000};
    p.qso_id = *parse_uuid("0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60");
    p.local_claim_digest = std::string(64, '1');
    p.peer_claim_digest = std::string(64, '2');
    p.local_identity = public_of(kAuthority);
    p.peer_identity = public_of(kStranger);
    p.source_qso_commitment = std::string(64, 'a');
    p.status = MatchStatus::peer_cryptographic_match;
    p.recorded_at = "2024-05-03T10:00:00Z";
    return p;
}

// The stored text of a signed record with one byte of it changed.
std::string altered(std::string text, std::string_view from, std::string_view to) {
    // Only the first occurrence is replaced. EXPECT_NE records a failure but lets the function go
    // on, so the guard below is still needed: replacing at npos would throw.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Reads a stored text back and verifies it against the device key.
template <class Signed, class Verify>
std::function<void()> stored(const Signed& record, Verify verify, std::string_view from = {},
                             std::string_view to = {}) {
    // The text is built and altered here, while the table is being filled; only parsing and
    // verifying wait for the call. The lambda owns its copy of the text, so it does not depend on
    // the record. An empty `from` leaves the text as signed.
    std::string text = json::to_compact(record);
    if (!from.empty()) text = altered(text, from, to);
    return [text, verify] { verify(json::from_text<Signed>(text), public_of(kDevice)); };
}

TEST(SignedClaimRecords, EveryRecordIsRefusedWhenAlteredOrSignedByAnotherKey) {
    const auto claim = sign_qso_claim(sample_claim(), kDevice);
    const auto link = sign_peer_link(sample_link(), kDevice);
    const auto proof = sign_match_proof(sample_proof(), kDevice);
    const auto by_stranger_claim = sign_qso_claim(sample_claim(), kStranger);
    const auto by_stranger_link = sign_peer_link(sample_link(), kStranger);
    const auto by_stranger_proof = sign_match_proof(sample_proof(), kStranger);
    // A stranger's record carries a sound signature of its own, so it is the comparison with the
    // expected key that refuses it, with a different message from a broken signature.
    constexpr const char* kForged = "signature error: Verification equation was not satisfied";
    constexpr const char* kOtherKey = "unexpected signing key";
    // The signature's first hex digit, changed.
    const auto sig_from = [](const auto& s) { return "\"signature\":\"" + s.signature.substr(0, 1); };
    // The new digit always differs and stays hex: "7f..." becomes "0f..." and "0a..." becomes
    // "1a...". The text therefore still reads as a signature and fails only at the check of it.
    const auto sig_to = [](const auto& s) {
        return std::string("\"signature\":\"") + (s.signature[0] == '0' ? "1" : "0");
    };
    const std::string sc_from = sig_from(claim), sc_to = sig_to(claim);
    const std::string sl_from = sig_from(link), sl_to = sig_to(link);
    const std::string sp_from = sig_from(proof), sp_to = sig_to(proof);
    const std::pair<std::function<void()>, const char*> cases[] = {
        {stored(claim, verify_qso_claim), "no error"},
        {stored(claim, verify_qso_claim, "\"20m\"", "\"40m\""), kForged},
        {stored(claim, verify_qso_claim, sc_from, sc_to), kForged},
        {stored(by_stranger_claim, verify_qso_claim), kOtherKey},
        {stored(link, verify_peer_link), "no error"},
        {stored(link, verify_peer_link, "Q1ABC", "Q1ABD"), kForged},
        {stored(link, verify_peer_link, sl_from, sl_to), kForged},
        {stored(by_stranger_link, verify_peer_link), kOtherKey},
        {stored(proof, verify_match_proof), "no error"},
        {stored(proof, verify_match_proof, ":120,", ":121,"), kForged},
        {stored(proof, verify_match_proof, sp_from, sp_to), kForged},
        {stored(by_stranger_proof, verify_match_proof), kOtherKey},
        // A record signed under another record's tag never verifies as that record.
        {[&] {
             // Body and key are both right here; only the tag differs. The signature covers the
             // tag, so the result is the forged message and not the one about another key.
             const auto as_claim = crypto::sign_envelope(sample_claim(), kDevice, crypto::tag::peer_link);
             verify_qso_claim(as_claim, public_of(kDevice));
         },
         kForged},
    };
    for (const auto& [run, message] : cases) EXPECT_EQ(error_of(run), message);
}

TEST(SignedClaimRecords, DigestsAreOfTheCanonicalTextWhateverLayoutWasRead) {
    const ClaimEnvelope envelope = sample_envelope();
    // Pretty text differs from the canonical form in its blanks and line breaks, so equal digests
    // below show that the layout read does not reach the digest.
    const ClaimEnvelope reread = json::from_text<ClaimEnvelope>(json::to_pretty(envelope));
    EXPECT_EQ(signed_qso_claim_digest(reread.claim), sha256_hex(json::to_canonical(envelope.claim)));
    EXPECT_EQ(claim_envelope_digest(reread), sha256_hex(json::to_canonical(envelope)));
    // The grant is no part of the claim's name.
    const ClaimEnvelope other_grant{envelope.claim, sample_grant(kSecondDevice)};
    // Both envelopes hold the same signed claim and differ only in the grant, so the claim digest
    // stays equal while the envelope digest, which covers the grant too, changes.
    EXPECT_EQ(signed_qso_claim_digest(other_grant.claim), signed_qso_claim_digest(envelope.claim));
    EXPECT_NE(claim_envelope_digest(other_grant), claim_envelope_digest(envelope));
    const LocalClaim local{envelope, *parse_uuid("0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60"), std::string(64, '0')};
    EXPECT_EQ(local_claim_digest(local), sha256_hex(json::to_canonical(local)));
    const auto link = sign_peer_link(sample_link(), kDevice);
    EXPECT_EQ(signed_peer_link_digest(link), sha256_hex(json::to_canonical(link)));
    const auto proof = sign_match_proof(sample_proof(), kDevice);
    EXPECT_EQ(signed_match_proof_digest(proof), sha256_hex(json::to_canonical(proof)));
}

}  // namespace
}  // namespace korvale::claim
