#pragma once
// Pairing this logbook's claims with the peer claims that describe the same
// contact, under a match profile: the same two callsigns seen from the two
// sides, the same band and mode group, and starts inside the time window.
// What still differs between a pair (a portable mark, a frequency beyond
// the tolerance) is reported as a divergence, not hidden. Texts are English
// only. Pinned by core/tests/confirmation_match/claim_matching_test.cpp.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "claim/records.hpp"
#include "json/json.hpp"
#include "store/store.hpp"

namespace korvale::confirmation_match {

using claim::ClaimEnvelope;
using claim::Divergence;
using claim::LocalClaim;
using claim::MatchProfile;
using claim::MatchStatus;
using claim::QsoClaim;

// The one profile in use, built afresh by every caller.
MatchProfile builtin_match_profile();

// One peer claim that may describe a local claim's contact.
struct ClaimCandidate {
    std::string peer_claim_digest;
    std::string peer_identity;
    std::string peer_callsign;
    std::string start_utc;
    Divergence divergence;
    bool strong = false;  // no divergence at all
    bool operator==(const ClaimCandidate&) const = default;
};

// One local claim with its candidates: a row of the peers view.
struct ClaimMatch {
    Uuid claim_id;
    std::string claim_digest;
    Uuid qso_id;
    MatchStatus status = MatchStatus::peer_candidate_ambiguous;
    std::vector<ClaimCandidate> candidates;
    bool operator==(const ClaimMatch&) const = default;
};

constexpr auto json_record(json::type_t<ClaimCandidate>) {
    return json::record<ClaimCandidate>(
        "ClaimCandidate", json::field("peer_claim_digest", &ClaimCandidate::peer_claim_digest),
        json::field("peer_identity", &ClaimCandidate::peer_identity),
        json::field("peer_callsign", &ClaimCandidate::peer_callsign),
        json::field("start_utc", &ClaimCandidate::start_utc), json::field("divergence", &ClaimCandidate::divergence),
        json::field("strong", &ClaimCandidate::strong));
}
constexpr auto json_record(json::type_t<ClaimMatch>) {
    return json::record<ClaimMatch>(
        "ClaimMatch", json::field("claim_id", &ClaimMatch::claim_id),
        json::field("claim_digest", &ClaimMatch::claim_digest), json::field("qso_id", &ClaimMatch::qso_id),
        json::field("status", &ClaimMatch::status), json::field("candidates", &ClaimMatch::candidates));
}

// Trimmed, ASCII lower-cased, spaces removed: "20 M" and "20m" agree.
std::string claim_band_key(std::string_view band);

// Whether the two claims may be one contact; throws when a start time is
// not a claim time.
bool claims_match_candidate(const QsoClaim& local, const QsoClaim& peer, const MatchProfile& profile);

// What differs between two candidates: a callsign beyond its base, or a
// frequency beyond the tolerance of the local claim's mode group.
Divergence claim_divergence(const QsoClaim& local, const QsoClaim& peer, const MatchProfile& profile);

// One row per local claim with candidates, in local order. Only a single
// candidate that no other local claim also lists is a match; the first
// error ends the whole run.
std::vector<ClaimMatch> match_claims(std::span<const LocalClaim> local, std::span<const ClaimEnvelope> peer,
                                     const MatchProfile& profile);

// The imported claims of linked identities, in row order.
std::vector<ClaimEnvelope> linked_peer_claims(store::Store& store);

// match_claims of this logbook's claims and its linked peers' claims.
std::vector<ClaimMatch> peer_claims_view(store::Store& store);

// The first envelope whose signed claim digest is `digest`; one whose
// digest cannot be computed is passed over. Null when none.
const ClaimEnvelope* find_claim_by_digest(std::span<const ClaimEnvelope> envelopes, std::string_view digest);

}  // namespace korvale::confirmation_match
