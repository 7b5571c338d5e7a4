// The candidate test, divergences and the status ranking of claim pairs.
#include "confirmation_match/claim_matching.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "claim/signing.hpp"
#include "support/claim_samples.hpp"
#include "support/error_of.hpp"

namespace korvale::confirmation_match {
namespace {

using namespace testing_support::claims;
using claim::ModeGroup;
using testing_support::error_of;

// Q2XYZ's claim of working Q3ABC, and Q3ABC's of working Q2XYZ, from two
// identities.
QsoClaim mine() {
    // The callsigns of this claim and of theirs() are crossed: the issuer of one is the
    // counterparty of the other. A pair needs this to be a candidate, as well as two different
    // identities.
    QsoClaim c = sample_claim(kAuthority);
    c.issuer_callsign = "Q2XYZ";
    c.counterparty_callsign = "Q3ABC";
    return c;
}
QsoClaim theirs() {
    QsoClaim c = sample_claim(kStranger);
    c.issuer_callsign = "Q3ABC";
    c.counterparty_callsign = "Q2XYZ";
    return c;
}

TEST(ClaimCandidates, TheCandidateTestAndTheDivergencesFollowTheProfile) {
    using Edit = std::function<void(QsoClaim & local, QsoClaim & peer)>;
    // Each case edits a pair that matches, so its outcome comes from that edit alone. In the
    // expected divergence the first flag stands for a callsign that differs by a prefix or suffix,
    // the second for a frequency beyond the tolerance.
    const struct {
        const char* what;
        Edit edit;
        bool candidate;
        Divergence divergence;
    } cases[] = {
        {"the same contact", [](QsoClaim&, QsoClaim&) {}, true, {}},
        {"one identity on both sides",
         [](QsoClaim&, QsoClaim& p) { p.issuer_identity = public_of(kAuthority); },
         false,
         {}},
        {"a portable mark", [](QsoClaim&, QsoClaim& p) { p.issuer_callsign = "Q3ABC/P"; }, true, {true, false}},
        {"a prefix on the local side",
         [](QsoClaim& l, QsoClaim&) { l.counterparty_callsign = "DL/Q3ABC"; },
         true,
         {true, false}},
        {"letter case and blanks are no divergence",
         [](QsoClaim&, QsoClaim& p) { p.issuer_callsign = " q3abc "; },
         true,
         {}},
        {"another station", [](QsoClaim&, QsoClaim& p) { p.issuer_callsign = "Q3ABD"; }, false, {}},
        {"20M and 20m", [](QsoClaim& l, QsoClaim&) { l.band = "20M"; }, true, {}},
        {"70 CM and 70cm",
         [](QsoClaim& l, QsoClaim& p) {
             // Bands are compared by a key without blanks and in lower case, so both spellings
             // become "70cm".
             l.band = "70 CM";
             p.band = "70cm";
         },
         true,
         {}},
        {"20m and 40m", [](QsoClaim&, QsoClaim& p) { p.band = "40m"; }, false, {}},
        {"FT8 and RTTY share DATA",
         [](QsoClaim&, QsoClaim& p) {
             // The group decides, not the mode: these two modes differ but share a group. The CW
             // case below changes the group alone and is refused.
             p.mode = "RTTY";
             p.mode_group = ModeGroup::data;
         },
         true,
         {}},
        {"FT8 and CW", [](QsoClaim&, QsoClaim& p) { p.mode_group = ModeGroup::cw; }, false, {}},
        {"120 s apart", [](QsoClaim&, QsoClaim& p) { p.start_utc = "2024-05-01T12:02:00Z"; }, true, {}},
        {"120 s earlier", [](QsoClaim&, QsoClaim& p) { p.start_utc = "2024-05-01T11:58:00Z"; }, true, {}},
        {"120.9 s apart", [](QsoClaim&, QsoClaim& p) { p.start_utc = "2024-05-01T12:02:00.9Z"; }, true, {}},
        {"121 s apart", [](QsoClaim&, QsoClaim& p) { p.start_utc = "2024-05-01T12:02:01Z"; }, false, {}},
        {"1000 Hz on DATA", [](QsoClaim&, QsoClaim& p) { p.frequency_hz = 14075000; }, true, {}},
        {"1001 Hz on DATA", [](QsoClaim&, QsoClaim& p) { p.frequency_hz = 14075001; }, true, {false, true}},
        {"5000 Hz on PHONE",
         [](QsoClaim& l, QsoClaim& p) {
             // The peer is lower this time: 14074000 - 14069000 = 5000 Hz, just within the wider
             // phone tolerance. The distance counts in both directions.
             l.mode_group = p.mode_group = ModeGroup::phone;
             p.frequency_hz = 14069000;
         },
         true,
         {}},
        {"5001 Hz on PHONE",
         [](QsoClaim& l, QsoClaim& p) {
             // One hertz further, 14074000 - 14068999 = 5001, sets the frequency flag, yet the
             // pair stays a candidate.
             l.mode_group = p.mode_group = ModeGroup::phone;
             p.frequency_hz = 14068999;
         },
         true,
         {false, true}},
        {"no frequency on one side", [](QsoClaim&, QsoClaim& p) { p.frequency_hz.reset(); }, true, {}},
        {"both",
         [](QsoClaim&, QsoClaim& p) {
             // The frequency is 7 MHz away while the band still agrees. Frequency never rules a
             // candidate out; it only marks a divergence, here together with the portable suffix.
             p.issuer_callsign = "Q3ABC/M";
             p.frequency_hz = 7074000;
         },
         true,
         {true, true}},
    };
    // The time limit of 120 includes its end and is applied to whole seconds: 120.9 s apart still
    // passes, 121 s does not.
    const MatchProfile profile = builtin_match_profile();
    for (const auto& c : cases) {
        // Fresh copies for every case keep one edit from reaching the next.
        QsoClaim local = mine(), peer = theirs();
        c.edit(local, peer);
        EXPECT_EQ(claims_match_candidate(local, peer, profile), c.candidate) << c.what;
        // The divergence is asked for candidates only, so the empty one listed with a refused pair
        // is never compared.
        if (c.candidate) {
            EXPECT_EQ(claim_divergence(local, peer, profile), c.divergence) << c.what;
        }
    }
    QsoClaim peer = theirs();
    // This is the same instant as 12:00:00Z, but an offset is refused even when it is zero.
    peer.start_utc = "2024-05-01T12:00:00+00:00";
    EXPECT_EQ(error_of([&] { claims_match_candidate(mine(), peer, profile); }), "timestamps must end in Z");
    // A bare date does not end in Z either, yet it fails earlier, in the parsing, and so gives the
    // parser's message.
    peer.start_utc = "2024-05-01";
    EXPECT_EQ(error_of([&] { claims_match_candidate(mine(), peer, profile); }), "premature end of input");
}

TEST(ClaimCandidates, TheProfileIsTheBuiltInOne) {
    // The numbers are the seconds allowed between starts, then the hertz allowed on DATA and on
    // PHONE, as the limits in the cases above show.
    EXPECT_EQ(builtin_match_profile(), (MatchProfile{"korvale.match-profile/1", 120, 1000, 5000}));
    EXPECT_EQ(claim_band_key(" 2 M\t"), "2m");
}

LocalClaim local_claim(QsoClaim body) {
    // Every call draws a new contact id, and the result rows are told apart by it. The digest is
    // filler.
    return {sample_envelope(std::move(body)), new_uuid_v4(), std::string(64, 'a')};
}
ClaimEnvelope peer_claim(QsoClaim body) { return sample_envelope(std::move(body), kSecondDevice, kStranger); }
QsoClaim at(QsoClaim c, unsigned n, const char* start) {
    // All claims come from the same sample, so the last byte of the id is overwritten to keep them
    // distinct. Only the low eight bits of n are kept, so numbers must stay below 256.
    c.claim_id.bytes[15] = static_cast<std::uint8_t>(n);
    c.start_utc = start;
    return c;
}

TEST(ClaimMatches, OnlyAnExclusiveSingleCandidateMatchesAndOnlyAStrongOneCryptographically) {
    // Locals 0 and 1 both take peer 0 (ambiguous); local 2 has two
    // candidates; local 3 has one strong exclusive one, local 4 one with a
    // portable mark, local 5 none.
    QsoClaim portable = at(theirs(), 14, "2024-05-01T18:00:00Z");
    // The suffix leaves this claim a candidate but gives it a divergence, which is enough to make
    // it not strong.
    portable.issuer_callsign = "Q3ABC/P";
    // Locals 0 and 1 start 30 s before and after peer 0 at 12:00:30. Each has just that one
    // candidate, but because they share it neither is exclusive. Local 5 at 20:00 is two hours
    // from the nearest peer claim.
    const std::vector<LocalClaim> local = {
        local_claim(at(mine(), 1, "2024-05-01T12:00:00Z")), local_claim(at(mine(), 2, "2024-05-01T12:01:00Z")),
        local_claim(at(mine(), 3, "2024-05-01T14:00:00Z")), local_claim(at(mine(), 4, "2024-05-01T16:00:00Z")),
        local_claim(at(mine(), 5, "2024-05-01T18:00:00Z")), local_claim(at(mine(), 6, "2024-05-01T20:00:00Z")),
    };
    // Local 2 at 14:00:00 is reached by the second and third claims, 0 s and 60 s away. The fourth
    // is 60 s from local 3 and within reach of no other.
    const std::vector<ClaimEnvelope> peer = {
        peer_claim(at(theirs(), 11, "2024-05-01T12:00:30Z")),
        peer_claim(at(theirs(), 12, "2024-05-01T14:00:00Z")),
        peer_claim(at(theirs(), 13, "2024-05-01T14:01:00Z")),
        peer_claim(at(theirs(), 15, "2024-05-01T16:01:00Z")),
        peer_claim(portable),
    };
    const auto rows = match_claims(local, peer, builtin_match_profile());
    std::vector<std::pair<Uuid, MatchStatus>> statuses;
    for (const auto& r : rows) statuses.emplace_back(r.qso_id, r.status);
    // Rows follow the order of the locals, and a local without a candidate gets no row: six locals
    // give five rows. The indexes of rows and locals agree here only because the one left out is
    // last.
    EXPECT_EQ(statuses, (std::vector<std::pair<Uuid, MatchStatus>>{
                            {local[0].qso_id, MatchStatus::peer_candidate_ambiguous},
                            {local[1].qso_id, MatchStatus::peer_candidate_ambiguous},
                            {local[2].qso_id, MatchStatus::peer_candidate_ambiguous},
                            {local[3].qso_id, MatchStatus::peer_cryptographic_match},
                            {local[4].qso_id, MatchStatus::peer_candidate},
                        }));
    EXPECT_EQ(rows[2].candidates.size(), 2u);
    const ClaimMatch& strong = rows[3];
    EXPECT_EQ(strong.claim_id, local[3].envelope.claim.body.claim_id);
    EXPECT_EQ(strong.claim_digest, claim::signed_qso_claim_digest(local[3].envelope.claim));
    // The candidate carries the digest of the peer's signed claim, not of its envelope, so the
    // claim can be named without its grant. A start 60 s away is within tolerance and is no
    // divergence.
    EXPECT_EQ(strong.candidates, (std::vector<ClaimCandidate>{{claim::signed_qso_claim_digest(peer[3].claim),
                                                               public_of(kStranger),
                                                               "Q3ABC",
                                                               "2024-05-01T16:01:00Z",
                                                               {},
                                                               true}}));
    EXPECT_EQ(rows[4].candidates.front().divergence, (Divergence{true, false}));
    // Being the only candidate on both sides is not enough: with a divergence the status stays
    // peer_candidate.
    EXPECT_FALSE(rows[4].candidates.front().strong);
    // The peer claims are found again by their digests.
    EXPECT_EQ(find_claim_by_digest(peer, strong.candidates.front().peer_claim_digest), &peer[3]);
    // A known digest gives a pointer to the element inside the searched vector, so it lasts no
    // longer than that vector's elements. An unknown digest gives null and no error.
    EXPECT_EQ(find_claim_by_digest(peer, std::string(64, '0')), nullptr);
    // A start that is no claim time ends the run.
    std::vector<ClaimEnvelope> broken = peer;
    // Only the last claim is spoiled. The error still leaves match_claims, so no rows come back
    // for the pairs that would have matched.
    broken.back().claim.body.start_utc = "2024-05-01T18:00:00+00:00";
    EXPECT_EQ(error_of([&] { match_claims(local, broken, builtin_match_profile()); }), "timestamps must end in Z");
}

}  // namespace
}  // namespace korvale::confirmation_match
