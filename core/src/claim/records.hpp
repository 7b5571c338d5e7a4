#pragma once
// The records of peer confirmation: contact claims, their envelopes, the
// operator's own claims, divergences, match profiles and proofs, peer links
// and the QSL file preview, each with its JSON table. Every reader of the
// kit (text, bytes, buffered content) takes them; the claim records refuse
// unknown and repeated keys, report the first absent required member in
// declaration order and may be given as an array of their members.
//
// Forms, by the kit's writers:
//   compact   json::to_compact   declaration order (bundles, stored sections)
//   pretty    json::to_pretty    declaration order, two spaces (exports, QSL files)
//   canonical json::to_canonical key order (signed bytes, digests, stored rows)
//   value     json::to_value     key order (answers to the front end)
// A nested record is always written in the form of its parent. The readers
// check form and types only; what the values mean is checked by
// validate_claim (claim/checks.hpp) and the checks of links and proofs.
// Pinned by core/tests/claim/records_test.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "crypto/envelope.hpp"
#include "crypto/records.hpp"
#include "json/json.hpp"
#include "model/view.hpp"
#include "model/view_json.hpp"
#include "store/bundle.hpp"

namespace korvale::claim {

inline constexpr std::string_view kClaimFormat = "korvale.qso-claim/1";
inline constexpr std::string_view kPeerLinkFormat = "korvale.peer-link/1";
inline constexpr std::string_view kMatchProofFormat = "korvale.peer-match-proof/1";
inline constexpr std::string_view kMatchProfileId = "korvale.match-profile/1";
// Prefixed to the salt, contact id and contact of a claim's commitment.
inline constexpr std::string_view kCommitmentDomain = "korvale/qso-commitment/1";

enum class ModeGroup { cw, phone, data, image, other };
enum class MatchStatus { peer_candidate, peer_candidate_ambiguous, peer_cryptographic_match };

constexpr auto json_enum(json::type_t<ModeGroup>) {
    return json::enumeration<ModeGroup>({{ModeGroup::cw, "CW"},
                                         {ModeGroup::phone, "PHONE"},
                                         {ModeGroup::data, "DATA"},
                                         {ModeGroup::image, "IMAGE"},
                                         {ModeGroup::other, "OTHER"}});
}
constexpr auto json_enum(json::type_t<MatchStatus>) {
    return json::enumeration<MatchStatus>({{MatchStatus::peer_candidate, "peer_candidate"},
                                           {MatchStatus::peer_candidate_ambiguous, "peer_candidate_ambiguous"},
                                           {MatchStatus::peer_cryptographic_match, "peer_cryptographic_match"}});
}

struct StationContext {
    std::optional<std::string> grid;  // written as null when none
    bool operator==(const StationContext&) const = default;
};

struct QsoClaim {
    std::string format;
    Uuid claim_id;
    std::string issuer_identity;  // the issuing logbook's authority key
    std::string issuer_callsign;
    std::string counterparty_callsign;
    std::string start_utc;
    std::optional<std::uint64_t> frequency_hz;  // written as null when none
    std::string band;
    std::string mode;
    ModeGroup mode_group = ModeGroup::other;
    StationContext station_context;
    std::string issued_at;
    std::string source_qso_commitment;
    bool operator==(const QsoClaim&) const = default;
};

using SignedQsoClaim = crypto::Signed<QsoClaim>;
using SignedGrant = crypto::Signed<crypto::Grant>;

// A signed claim with the grant of the device that signed it: the bundle's
// shape and JSON table, with the claim typed.
using ClaimEnvelope = store::ClaimEnvelopeOf<SignedQsoClaim>;

// A claim this logbook issued, with its contact and commitment salt (64 hex
// digits when issued; not checked by the reader).
using LocalClaim = store::LocalClaimOf<ClaimEnvelope, Uuid>;

// The differences between two matched claims that the operator accepted.
struct Divergence {
    bool suffix = false;
    bool frequency = false;
    bool operator==(const Divergence&) const = default;
};

struct MatchProfile {
    std::string id;
    std::int64_t time_window_seconds = 0;
    std::uint64_t narrow_tolerance_hz = 0;
    std::uint64_t wide_tolerance_hz = 0;
    bool operator==(const MatchProfile&) const = default;
};

struct PeerMatchProof {
    std::string format;
    Uuid proof_id;
    MatchProfile profile;
    Uuid qso_id;
    std::string local_claim_digest;
    std::string peer_claim_digest;
    std::string local_identity;
    std::string peer_identity;
    std::string source_qso_commitment;
    MatchStatus status = MatchStatus::peer_candidate;
    Divergence accepted_divergence;
    std::string recorded_at;
    bool operator==(const PeerMatchProof&) const = default;
};

using SignedMatchProof = crypto::Signed<PeerMatchProof>;

// The signed link: the body of the records in the `links` table.
struct PeerLinkRecord {
    std::string format;
    Uuid collection;
    std::string identity;
    std::string label;
    std::string linked_at;
    bool operator==(const PeerLinkRecord&) const = default;
};

using SignedPeerLink = crypto::Signed<PeerLinkRecord>;

// The short listing shape: rows of `peer_links` and the peers view's list.
struct PeerLink {
    std::string identity;
    std::string label;
    std::string linked_at;
    bool operator==(const PeerLink&) const = default;
};

// The answer of a QSL file preview; written only as a JSON value.
struct QslPreviewEntry {
    std::string digest;  // of the signed claim
    QsoClaim claim;      // the signed claim's body
    std::vector<model::QsoView> candidates;
    bool operator==(const QslPreviewEntry&) const = default;
};

struct QslPreview {
    std::string identity;  // the sender: the first claim's issuer_identity
    bool known = false;    // among the operator's peer links
    std::vector<std::string> callsigns;
    std::vector<QslPreviewEntry> entries;
    bool operator==(const QslPreview&) const = default;
};

constexpr auto json_record(json::type_t<StationContext>) {
    return json::record<StationContext>("StationContext", json::defaulted("grid", &StationContext::grid));
}

constexpr auto json_record(json::type_t<QsoClaim>) {
    return json::record<QsoClaim>(
        "QsoClaim", json::field("format", &QsoClaim::format), json::field("claim_id", &QsoClaim::claim_id),
        json::field("issuer_identity", &QsoClaim::issuer_identity),
        json::field("issuer_callsign", &QsoClaim::issuer_callsign),
        json::field("counterparty_callsign", &QsoClaim::counterparty_callsign),
        json::field("start_utc", &QsoClaim::start_utc), json::optional("frequency_hz", &QsoClaim::frequency_hz),
        json::field("band", &QsoClaim::band), json::field("mode", &QsoClaim::mode),
        json::field("mode_group", &QsoClaim::mode_group), json::field("station_context", &QsoClaim::station_context),
        json::field("issued_at", &QsoClaim::issued_at),
        json::field("source_qso_commitment", &QsoClaim::source_qso_commitment));
}

constexpr auto json_record(json::type_t<Divergence>) {
    return json::record<Divergence>("Divergence", json::field("suffix", &Divergence::suffix),
                                    json::field("frequency", &Divergence::frequency));
}

constexpr auto json_record(json::type_t<MatchProfile>) {
    return json::record<MatchProfile>("MatchProfile", json::field("id", &MatchProfile::id),
                                      json::field("time_window_seconds", &MatchProfile::time_window_seconds),
                                      json::field("narrow_tolerance_hz", &MatchProfile::narrow_tolerance_hz),
                                      json::field("wide_tolerance_hz", &MatchProfile::wide_tolerance_hz));
}

constexpr auto json_record(json::type_t<PeerMatchProof>) {
    return json::record<PeerMatchProof>("PeerMatchProof", json::field("format", &PeerMatchProof::format),
                                        json::field("proof_id", &PeerMatchProof::proof_id),
                                        json::field("profile", &PeerMatchProof::profile),
                                        json::field("qso_id", &PeerMatchProof::qso_id),
                                        json::field("local_claim_digest", &PeerMatchProof::local_claim_digest),
                                        json::field("peer_claim_digest", &PeerMatchProof::peer_claim_digest),
                                        json::field("local_identity", &PeerMatchProof::local_identity),
                                        json::field("peer_identity", &PeerMatchProof::peer_identity),
                                        json::field("source_qso_commitment", &PeerMatchProof::source_qso_commitment),
                                        json::field("status", &PeerMatchProof::status),
                                        json::field("accepted_divergence", &PeerMatchProof::accepted_divergence),
                                        json::field("recorded_at", &PeerMatchProof::recorded_at));
}

constexpr auto json_record(json::type_t<PeerLinkRecord>) {
    return json::record<PeerLinkRecord>(
        "PeerLinkRecord", json::field("format", &PeerLinkRecord::format),
        json::field("collection", &PeerLinkRecord::collection), json::field("identity", &PeerLinkRecord::identity),
        json::field("label", &PeerLinkRecord::label), json::field("linked_at", &PeerLinkRecord::linked_at));
}

constexpr auto json_record(json::type_t<PeerLink>) {
    return json::record<PeerLink>("PeerLink", json::field("identity", &PeerLink::identity),
                                  json::field("label", &PeerLink::label),
                                  json::field("linked_at", &PeerLink::linked_at));
}

constexpr auto json_record(json::type_t<QslPreviewEntry>) {
    return json::record<QslPreviewEntry>("QslPreviewEntry", json::field("digest", &QslPreviewEntry::digest),
                                         json::field("claim", &QslPreviewEntry::claim),
                                         json::field("candidates", &QslPreviewEntry::candidates));
}

constexpr auto json_record(json::type_t<QslPreview>) {
    return json::record<QslPreview>(
        "QslPreview", json::field("identity", &QslPreview::identity), json::field("known", &QslPreview::known),
        json::field("callsigns", &QslPreview::callsigns), json::field("entries", &QslPreview::entries));
}

// The text readers of the records that stand alone in stored rows,
// requests and files; each takes a whole document. Nested records and the
// byte and buffered readers are json::from_bytes / json::from_buffered of
// the same types.
QsoClaim read_qso_claim(std::string_view text);
ClaimEnvelope read_claim_envelope(std::string_view text);
LocalClaim read_local_claim(std::string_view text);
SignedMatchProof read_signed_peer_match_proof(std::string_view text);
SignedPeerLink read_signed_peer_link_record(std::string_view text);
PeerLink read_peer_link(std::string_view text);

// The `accepted` argument of a match confirmation, as the request reader
// buffered it; null when the request has none, which accepts nothing.
Divergence read_divergence_request(const json::Value* accepted);

// The text `export_claim` answers: two-space indentation, claim then grant.
std::string claim_to_pretty_json(const ClaimEnvelope& envelope);

}  // namespace korvale::claim
