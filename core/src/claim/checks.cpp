/*
 * Decides whether a claim is well formed and whether its signatures hold together, reporting each
 * failure as a thrown Error. validate_claim looks at content alone, and verify_claim_signature
 * runs it first and then follows the chain from the issuer identity through the grant to the
 * device key that signed the claim. Nothing here reads the store, so whether a device was revoked
 * or an issuer is linked is left to the callers.
 */
#include "claim/checks.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "claim/signing.hpp"
#include "crypto/keys.hpp"
#include "crypto/signature.hpp"

namespace korvale::claim {
namespace {

constexpr std::uint64_t kFrequencyLimitHz = 1'000'000'000'000;

bool is_upper_or_digit(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_alnum(char c) noexcept { return is_upper_or_digit(c) || (c >= 'a' && c <= 'z'); }
bool is_hex(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// True for an empty text, so callers that need content must test the length as well.
template <class Pred>
bool all_of(std::string_view s, Pred pred) {
    for (char c : s)
        if (!pred(c)) return false;
    return true;
}

void check_callsign(std::string_view call) {
    if (call.empty() || call.size() > 32 || !all_of(call, [](char c) { return c == '/' || is_upper_or_digit(c); }))
        throw Error("callsigns must be uppercase ASCII, digits or / (1..32 characters)");
}

}  // namespace

UtcTime parse_claim_time(std::string_view text) {
    auto parsed = parse_rfc3339(text);
    if (!parsed) throw Error(std::move(parsed.error()));
    // Reading the last character is allowed because a text that parsed cannot be empty.
    if (parsed->offset_seconds != 0 || text.back() != 'Z') throw Error("timestamps must end in Z");
    return parsed->utc;
}

// The comparison is exact after trimming and upper-casing: " ft8 " becomes "FT8" and gives data,
// while "FT8 DX" matches no row and gives other.
ModeGroup mode_group_value(std::string_view mode) {
    static constexpr std::array<std::pair<std::string_view, ModeGroup>, 25> kModes{{
        {"CW", ModeGroup::cw},       {"AM", ModeGroup::phone},     {"FM", ModeGroup::phone},
        {"DV", ModeGroup::phone},    {"SSB", ModeGroup::phone},    {"USB", ModeGroup::phone},
        {"LSB", ModeGroup::phone},   {"PHONE", ModeGroup::phone},  {"FT8", ModeGroup::data},
        {"FT4", ModeGroup::data},    {"PSK", ModeGroup::data},     {"JS8", ModeGroup::data},
        {"JT9", ModeGroup::data},    {"RTTY", ModeGroup::data},    {"JT65", ModeGroup::data},
        {"MFSK", ModeGroup::data},   {"DATA", ModeGroup::data},    {"PSK31", ModeGroup::data},
        {"OLIVIA", ModeGroup::data}, {"DIGITAL", ModeGroup::data}, {"DIGITALVOICE", ModeGroup::data},
        {"ATV", ModeGroup::image},   {"FAX", ModeGroup::image},    {"SSTV", ModeGroup::image},
        {"IMAGE", ModeGroup::image},
    }};
    const std::string name = text::ascii_upper(text::trim(mode));
    for (const auto& [known, group] : kModes)
        if (known == name) return group;
    return ModeGroup::other;
}

// The order of the checks decides which message a claim with several faults gets, so moving one
// changes what callers see.
void validate_claim(const QsoClaim& claim) {
    if (claim.format != kClaimFormat) throw Error("unsupported claim format");
    if (claim.claim_id.is_nil()) throw Error("invalid claim id");
    // The key parser's error is kept as the cause under a message that names the field.
    try {
        (void)crypto::parse_public_key(claim.issuer_identity);
    } catch (const Error& e) {
        throw Error("invalid issuer identity", e);
    }
    check_callsign(claim.issuer_callsign);
    check_callsign(claim.counterparty_callsign);
    (void)parse_claim_time(claim.start_utc);
    (void)parse_claim_time(claim.issued_at);
    if (claim.band.empty() || claim.band.size() > 16) throw Error("invalid band");
    if (claim.mode.empty() || claim.mode.size() > 32) throw Error("invalid mode");
    // The group is worked out again from the mode, so a claim with mode "SSB" passes only with the
    // phone group. A change to the mode table therefore also changes which existing claims pass.
    if (claim.mode_group != mode_group_value(claim.mode)) throw Error("mode_group does not follow from mode");
    // A missing frequency is accepted, zero is refused, and the limit itself still passes.
    if (claim.frequency_hz && (*claim.frequency_hz == 0 || *claim.frequency_hz > kFrequencyLimitHz))
        throw Error("invalid frequency");
    // A missing grid is accepted, but one that is present and empty fails the length test.
    if (const auto& grid = claim.station_context.grid;
        grid && (grid->size() < 4 || grid->size() > 8 || !all_of(*grid, is_alnum)))
        throw Error("invalid grid");
    // 64 hex digits stand for the 32 bytes of a SHA-256; both letter cases pass here. Only the
    // form is checked, since the salt and the contact are not at hand.
    const std::string_view commitment = claim.source_qso_commitment;
    if (commitment.size() != 64 || !all_of(commitment, is_hex)) throw Error("invalid source QSO commitment");
}

void verify_claim_signature(const ClaimEnvelope& envelope) {
    const SignedQsoClaim& claim = envelope.claim;
    validate_claim(claim.body);
    try {
        // This proves only that the holder of the stated signer key signed the claim. The key
        // gains meaning further down, where it must equal the signing key in a grant signed by the
        // issuer identity.
        verify_qso_claim(claim, claim.signer);
    } catch (const Error& e) {
        throw Error("claim signature is not valid", e);
    }
    try {
        crypto::verify_envelope(envelope.grant, claim.body.issuer_identity, crypto::tag::grant);
    } catch (const Error& e) {
        throw Error("claim grant is not signed by the stated issuer identity", e);
    }
    const crypto::Device& device = envelope.grant.body.device;
    if (device.id.is_nil() || device.name.empty() || device.name.size() > 64) throw Error("invalid device");
    (void)crypto::parse_public_key(device.signing_key);
    (void)crypto::parse_public_key(device.transport_key);
    // Without this comparison, a valid grant for one device could be paired with a claim signed by
    // some other key.
    if (device.signing_key != claim.signer)
        throw Error("claim is not signed by a device authorized by the issuer identity");
}

}  // namespace korvale::claim
