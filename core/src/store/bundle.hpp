#pragma once
// The replicated state of a logbook as one record: what sync deltas,
// backups and restores carry, and what the event-set verification judges.
// Its JSON form is an object of eleven sections; four must be given (an
// empty array is enough), the other seven read as empty when absent. It
// may also be given as an array of 4 to 11 section arrays in declaration
// order. Writers write every section, always.
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/ids.hpp"
#include "crypto/envelope.hpp"
#include "crypto/records.hpp"
#include "json/value.hpp"
#include "store/event.hpp"

namespace korvale::store {

using SignedGrant = crypto::Signed<crypto::Grant>;
using SignedRevocation = crypto::Signed<crypto::Revocation>;
using SignedRoute = crypto::Signed<crypto::RouteRecord>;
// A signed record the bundle carries untyped (rule packs, peer links,
// presets, settings, match proofs): the envelope's rules hold, the body is
// kept as the value it was read as, and applying the bundle types and checks
// it before it is stored (logbooks/apply.cpp).
using SignedBody = crypto::Signed<json::Value>;

// A contact claim signed by the device that issued it, with that device's
// grant. One shape for two readers: the bundle holds the claim as a plain
// value (ClaimEnvelope below), the claims subsystem as its typed record.
template <class Claim>
struct ClaimEnvelopeOf {
    Claim claim;
    SignedGrant grant;
    bool operator==(const ClaimEnvelopeOf&) const = default;
};

// The operator's own claim about one contact, with its commitment salt.
template <class Envelope, class QsoId>
struct LocalClaimOf {
    Envelope envelope;
    QsoId qso_id;
    std::string salt;
    bool operator==(const LocalClaimOf&) const = default;
};

using ClaimEnvelope = ClaimEnvelopeOf<SignedBody>;
// The contact's id is kept as the text it was stored as, so the row's
// canonical text and digest survive a round trip.
using LocalClaim = LocalClaimOf<ClaimEnvelope, std::string>;

struct Bundle {
    std::vector<SignedGrant> grants;
    std::vector<SignedRevocation> revocations;
    std::vector<SignedEvent> events;
    std::vector<SignedBody> packs;
    std::vector<SignedBody> links;
    std::vector<SignedBody> presets;
    std::vector<SignedBody> settings;
    std::vector<SignedRoute> routes;
    std::vector<LocalClaim> claims;
    std::vector<ClaimEnvelope> peer_claims;
    std::vector<SignedBody> proofs;
    bool operator==(const Bundle&) const = default;
};

template <class Claim>
constexpr auto json_record(json::type_t<ClaimEnvelopeOf<Claim>>) {
    using T = ClaimEnvelopeOf<Claim>;
    return json::record<T>("ClaimEnvelope", json::field("claim", &T::claim), json::field("grant", &T::grant));
}

template <class Envelope, class QsoId>
constexpr auto json_record(json::type_t<LocalClaimOf<Envelope, QsoId>>) {
    using T = LocalClaimOf<Envelope, QsoId>;
    return json::record<T>("LocalClaim", json::field("envelope", &T::envelope), json::field("qso_id", &T::qso_id),
                           json::field("salt", &T::salt));
}

constexpr auto json_record(json::type_t<Bundle>) {
    return json::record<Bundle>(
        "Bundle", json::field("grants", &Bundle::grants), json::field("revocations", &Bundle::revocations),
        json::field("events", &Bundle::events), json::field("packs", &Bundle::packs),
        json::defaulted("links", &Bundle::links), json::defaulted("presets", &Bundle::presets),
        json::defaulted("settings", &Bundle::settings), json::defaulted("routes", &Bundle::routes),
        json::defaulted("claims", &Bundle::claims), json::defaulted("peer_claims", &Bundle::peer_claims),
        json::defaulted("proofs", &Bundle::proofs));
}

// Appends the compact text of the bundle: every section in declaration
// order, each element in its compact form (envelopes as body, signer,
// signature). The empty bundle is 144 bytes.
void write_bundle_json(const Bundle& bundle, std::string& out);

// One bundle from JSON bytes (a backup's tail); only JSON white space may
// follow it, and every string must be valid UTF-8.
Bundle read_bundle_slice(ByteView bytes);

// One bundle from buffered content (a sync message member, parsed whole
// before its tag was read): members in document order, repeats kept, so a
// section given twice is refused here as in the byte reader.
Bundle read_bundle(const json::Value& buffered);

}  // namespace korvale::store
