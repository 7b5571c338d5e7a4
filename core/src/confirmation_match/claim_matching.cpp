/*
 * Pairs local claims with peer claims in two stages. claims_match_candidate decides whether two
 * claims could be one contact, and claim_divergence then records what still differs in a pair that
 * passed. match_claims first compares every local claim with every peer claim, because a row's
 * status depends on how often its candidate was listed by others, and only then builds the rows.
 * peer_claims_view feeds it from the store, letting in only peers that are linked.
 */
#include "confirmation_match/claim_matching.hpp"

#include <cstdint>
#include <set>

#include "base/error.hpp"
#include "base/text.hpp"
#include "claim/checks.hpp"
#include "claim/claims.hpp"
#include "claim/links.hpp"
#include "claim/signing.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"

namespace korvale::confirmation_match {
namespace {

// Keeps any suffix, unlike the base callsign used for matching: "n0call " and "N0CALL" agree,
// "N0CALL/P" and "N0CALL" do not.
std::string callsign_key(std::string_view call) { return text::ascii_upper(text::trim(call)); }

// Whole seconds between the two, truncated toward zero.
std::int64_t seconds_between(const UtcTime& a, const UtcTime& b) {
    // Subtracts in nanoseconds before dividing, so a borrow is counted: 10 s against 8.5 s is
    // 1,500,000,000 ns, hence 1, not 2. The 128-bit type is needed because times some 292 years
    // apart overflow 64 bits in nanoseconds.
    const __int128 nanos = (static_cast<__int128>(a.seconds) - b.seconds) * 1'000'000'000 +
                           (static_cast<std::int64_t>(a.nanos) - static_cast<std::int64_t>(b.nanos));
    const __int128 seconds = nanos / 1'000'000'000;
    if (seconds > INT64_MAX) return INT64_MAX;
    // The lower limit is -INT64_MAX rather than INT64_MIN, so that a caller can negate the result
    // without overflow.
    if (seconds < -INT64_MAX) return -INT64_MAX;
    return static_cast<std::int64_t>(seconds);
}

}  // namespace

MatchProfile builtin_match_profile() { return {std::string(claim::kMatchProfileId), 120, 1000, 5000}; }

std::string claim_band_key(std::string_view band) {
    std::string key = model::band_key(band);
    std::erase(key, ' ');
    return key;
}

bool claims_match_candidate(const QsoClaim& local, const QsoClaim& peer, const MatchProfile& profile) {
    if (local.issuer_identity == peer.issuer_identity) return false;
    // The comparison is crosswise: the station that issued one claim must be the counterparty
    // named in the other, in both directions.
    if (model::base_callsign(local.issuer_callsign) != model::base_callsign(peer.counterparty_callsign)) return false;
    if (model::base_callsign(peer.issuer_callsign) != model::base_callsign(local.counterparty_callsign)) return false;
    if (claim_band_key(local.band) != claim_band_key(peer.band)) return false;
    if (local.mode_group != peer.mode_group) return false;
    // Times are parsed last, so a malformed one throws only for a pair that agrees on everything
    // else.
    const UtcTime a = claim::parse_claim_time(local.start_utc);
    const UtcTime b = claim::parse_claim_time(peer.start_utc);
    const std::int64_t apart = seconds_between(a, b);
    // Fractions were already cut off, so a gap of 120.9 s counts as 120 and still fits a window of
    // 120.
    return (apart < 0 ? -apart : apart) <= profile.time_window_seconds;
}

Divergence claim_divergence(const QsoClaim& local, const QsoClaim& peer, const MatchProfile& profile) {
    Divergence d;
    d.suffix = callsign_key(local.issuer_callsign) != callsign_key(peer.counterparty_callsign) ||
               callsign_key(peer.issuer_callsign) != callsign_key(local.counterparty_callsign);
    // When either side gives no frequency there is nothing to compare, and the pair can still be
    // strong.
    if (local.frequency_hz && peer.frequency_hz) {
        const bool wide = local.mode_group == claim::ModeGroup::phone || local.mode_group == claim::ModeGroup::image;
        const std::uint64_t tolerance = wide ? profile.wide_tolerance_hz : profile.narrow_tolerance_hz;
        const std::uint64_t a = *local.frequency_hz, b = *peer.frequency_hz;
        // The smaller value is subtracted from the larger since both are unsigned. The limit
        // itself is allowed: at 1000 Hz, 14,074,000 agrees with 14,075,000 but not with
        // 14,075,001.
        d.frequency = (a > b ? a - b : b - a) > tolerance;
    }
    return d;
}

std::vector<ClaimMatch> match_claims(std::span<const LocalClaim> local, std::span<const ClaimEnvelope> peer,
                                     const MatchProfile& profile) {
    std::vector<std::vector<std::size_t>> listed(local.size());
    // Counts for each peer claim how many local claims list it; the status below needs the final
    // counts, so the loops cannot be merged.
    std::vector<std::size_t> listings(peer.size(), 0);
    for (std::size_t i = 0; i < local.size(); ++i)
        for (std::size_t j = 0; j < peer.size(); ++j)
            if (claims_match_candidate(local[i].envelope.claim.body, peer[j].claim.body, profile)) {
                listed[i].push_back(j);
                ++listings[j];
            }
    std::vector<ClaimMatch> out;
    for (std::size_t i = 0; i < local.size(); ++i) {
        if (listed[i].empty()) continue;
        const QsoClaim& mine = local[i].envelope.claim.body;
        ClaimMatch row;
        for (const std::size_t j : listed[i]) {
            const QsoClaim& theirs = peer[j].claim.body;
            ClaimCandidate c{claim::signed_qso_claim_digest(peer[j].claim),
                             theirs.issuer_identity,
                             theirs.issuer_callsign,
                             theirs.start_utc,
                             claim_divergence(mine, theirs, profile),
                             false};
            c.strong = !c.divergence.suffix && !c.divergence.frequency;
            row.candidates.push_back(std::move(c));
        }
        // Both directions must be unique. If local claims A and B each list only peer X,
        // listings[X] is 2 and both rows keep the default ambiguous status. A peer claim present
        // twice in the input has the same effect, as it gives two candidates.
        if (listed[i].size() == 1 && listings[listed[i].front()] == 1)
            row.status =
                row.candidates.front().strong ? MatchStatus::peer_cryptographic_match : MatchStatus::peer_candidate;
        row.claim_id = mine.claim_id;
        row.claim_digest = claim::signed_qso_claim_digest(local[i].envelope.claim);
        row.qso_id = local[i].qso_id;
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<ClaimEnvelope> linked_peer_claims(store::Store& store) {
    const std::set<std::string> linked = claim::load_peer_links(store);
    std::vector<ClaimEnvelope> out;
    for (auto& envelope : claim::load_peer_claims(store))
        if (linked.contains(envelope.claim.body.issuer_identity)) out.push_back(std::move(envelope));
    return out;
}

std::vector<ClaimMatch> peer_claims_view(store::Store& store) {
    const std::vector<ClaimEnvelope> peer = linked_peer_claims(store);
    const std::vector<LocalClaim> local = claim::load_claims(store);
    return match_claims(local, peer, builtin_match_profile());
}

// The result points into the caller's storage, so it is valid only while the envelopes behind the
// span stay in place.
const ClaimEnvelope* find_claim_by_digest(std::span<const ClaimEnvelope> envelopes, std::string_view digest) {
    for (const ClaimEnvelope& envelope : envelopes) {
        try {
            if (claim::signed_qso_claim_digest(envelope.claim) == digest) return &envelope;
        } catch (const Error&) {
            // a claim that cannot be written cannot be the one named
        }
    }
    return nullptr;
}

}  // namespace korvale::confirmation_match
