#pragma once
// The replicated state of a logbook as one record: what sync deltas,
// backups and restores carry, and what the event-set verification judges.
#include <vector>

#include "json/value.hpp"
#include "crypto/envelope.hpp"
#include "crypto/records.hpp"
#include "store/event.hpp"

namespace korvale::store {

using SignedGrant = crypto::Signed<crypto::Grant>;
using SignedRevocation = crypto::Signed<crypto::Revocation>;
using SignedRoute = crypto::Signed<crypto::RouteRecord>;

// The sections whose records belong to subsystems not built yet (rule
// packs, peer links, presets, settings, claims, proofs) are held as the
// parsed value of their stored canonical text.
struct Bundle {
    std::vector<SignedGrant> grants;
    std::vector<SignedRevocation> revocations;
    std::vector<SignedEvent> events;
    std::vector<json::Value> packs;
    std::vector<json::Value> links;
    std::vector<json::Value> presets;
    std::vector<json::Value> settings;
    std::vector<SignedRoute> routes;
    std::vector<json::Value> claims;
    std::vector<json::Value> peer_claims;
    std::vector<json::Value> proofs;
    bool operator==(const Bundle&) const = default;
};

}  // namespace korvale::store
