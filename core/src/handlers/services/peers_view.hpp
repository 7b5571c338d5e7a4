#pragma once
// The view of peer confirmation: this logbook's identity, the contacts that
// have no claim yet, the peer links, both sides' claims, how they pair and
// the match proofs with their re-checks. A logbook without a database or a
// collection shows the empty view.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "claim/records.hpp"
#include "confirmation_match/claim_matching.hpp"
#include "confirmation_match/proofs.hpp"
#include "json/json.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

inline constexpr std::size_t kClaimableLimit = 200;

// A contact that can still be claimed, from its current variant.
struct ClaimableContact {
    Uuid qso_id;
    std::string call;
    std::string start_utc;
    std::string band;
    bool operator==(const ClaimableContact&) const = default;
};

struct PeersView {
    std::optional<std::string> identity;  // the collection's authority key
    std::vector<ClaimableContact> claimable;
    std::vector<claim::PeerLink> links;
    std::vector<claim::LocalClaim> claims;
    std::vector<claim::ClaimEnvelope> peer_claims;  // of linked identities
    std::vector<confirmation_match::ClaimMatch> outcomes;
    std::vector<confirmation_match::ProofOutcome> proofs;
    bool operator==(const PeersView&) const = default;
};

constexpr auto json_record(json::type_t<ClaimableContact>) {
    return json::record<ClaimableContact>(
        "ClaimableContact", json::field("qso_id", &ClaimableContact::qso_id),
        json::field("call", &ClaimableContact::call), json::field("start_utc", &ClaimableContact::start_utc),
        json::field("band", &ClaimableContact::band));
}
constexpr auto json_record(json::type_t<PeersView>) {
    return json::record<PeersView>(
        "PeersView", json::optional("identity", &PeersView::identity),
        json::field("claimable", &PeersView::claimable), json::field("links", &PeersView::links),
        json::field("claims", &PeersView::claims), json::field("peer_claims", &PeersView::peer_claims),
        json::field("outcomes", &PeersView::outcomes), json::field("proofs", &PeersView::proofs));
}

// The claimable contacts are the newest 200 (start descending, then id
// ascending) of the live contacts no local claim names.
PeersView handle_peers(session::Session& session);

}  // namespace korvale::handlers
