#pragma once
// A logbook identity with two granted devices, and a valid claim they can
// sign: the smallest setting in which claim envelopes verify. Every key is a
// fixed test seed; nothing here reaches secure storage.
#include <string>
#include <string_view>

#include "base/ids.hpp"
#include "claim/records.hpp"
#include "claim/signing.hpp"
#include "crypto/envelope.hpp"
#include "crypto/keys.hpp"
#include "crypto/signature.hpp"

namespace korvale::testing_support::claims {

// The issuing logbook's authority, its two devices, and a stranger.
inline constexpr std::string_view kAuthority = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
inline constexpr std::string_view kDevice = "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb";
inline constexpr std::string_view kSecondDevice = "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7";
inline constexpr std::string_view kStranger = "f5e5767cf153319517630f226876b86c8160cc583bc013744c6bf255f5cc0ee5";

inline std::string public_of(std::string_view secret) { return crypto::public_key_hex_from_secret(secret); }

inline claim::QsoClaim sample_claim(std::string_view authority = kAuthority) {
    claim::QsoClaim c;
    c.format = std::string(claim::kClaimFormat);
    c.claim_id = *parse_uuid("3f2b8c1e-7a4d-4e9b-8c2f-1d6a5b4e3c21");
    c.issuer_identity = public_of(authority);
    c.issuer_callsign = "SP1ABC";
    c.counterparty_callsign = "Q1ABC";
    c.start_utc = "2024-05-01T12:00:00Z";
    c.frequency_hz = 14074000;
    c.band = "20m";
    c.mode = "FT8";
    c.mode_group = claim::ModeGroup::data;
    c.station_context.grid = "JO90xa";
    c.issued_at = "2024-05-02T08:30:00Z";
    c.source_qso_commitment = std::string(64, 'a');
    return c;
}

// The grant of device by authority.
inline claim::SignedGrant sample_grant(std::string_view device = kDevice, std::string_view authority = kAuthority) {
    crypto::Grant g;
    g.collection = *parse_uuid("6f1c2a9e-0b7d-4c1e-9a3f-2d5e8b7c4a10");
    g.device.id = *parse_uuid("0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60");
    g.device.name = "Shack";
    g.device.signing_key = public_of(device);
    g.device.transport_key = public_of(kStranger);
    return crypto::sign_envelope(std::move(g), authority, crypto::tag::grant);
}

inline claim::ClaimEnvelope sample_envelope(claim::QsoClaim body = sample_claim(), std::string_view device = kDevice,
                                            std::string_view authority = kAuthority) {
    return claim::ClaimEnvelope{claim::sign_qso_claim(std::move(body), device), sample_grant(device, authority)};
}

// The same claim with another claim id, so that it has a digest of its own.
inline claim::QsoClaim numbered_claim(unsigned n, std::string_view authority = kAuthority) {
    claim::QsoClaim c = sample_claim(authority);
    c.claim_id.bytes[15] = static_cast<std::uint8_t>(n);
    c.claim_id.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    return c;
}

}  // namespace korvale::testing_support::claims
