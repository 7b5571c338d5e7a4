/*
 * Takes valid sample claims, breaks them one way at a time and compares the exact error text. The
 * mode table comes first, because validate_claim requires a claim's mode group to follow from its
 * mode. The content rules come next, run on unsigned claims, and then whole envelopes go through
 * verify_claim_signature, which applies the content rules as well as checking the signature, the
 * grant and the device. Since the first broken rule decides the message, changing the order of the
 * checks changes what these tables expect.
 */
#include "claim/checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/claim_samples.hpp"
#include "support/error_of.hpp"

namespace korvale::claim {
namespace {

using namespace testing_support::claims;
using testing_support::error_of;
using testing_support::full_error_of;

TEST(ClaimChecks, ModeGroupsComeFromTheClaimsOwnTable) {
    // Case and outer spaces are ignored, including the wide space U+3000, but an inner space
    // counts: "PSK31" is data and "PSK 31" is other. An unknown or empty mode gives other and no
    // error. "DV" and "DigitalVoice" fall in different groups, so they must not be treated as one
    // name.
    const std::pair<const char*, ModeGroup> cases[] = {
        {"usb", ModeGroup::phone},  {" USB\u3000", ModeGroup::phone},
        {"ft8", ModeGroup::data},   {"DigitalVoice", ModeGroup::data},
        {"DV", ModeGroup::phone},   {"sstv", ModeGroup::image},
        {"PKT", ModeGroup::other},  {"DMR", ModeGroup::other},
        {"", ModeGroup::other},     {"cw", ModeGroup::cw},
        {"PSK31", ModeGroup::data}, {"PSK 31", ModeGroup::other},
    };
    for (const auto& [mode, group] : cases) EXPECT_EQ(mode_group_value(mode), group) << mode;
}

TEST(ClaimChecks, TheFirstBrokenContentRuleGivesItsMessage) {
    using Edit = std::function<void(QsoClaim&)>;
    // The first row changes nothing and shows that the sample itself passes. The limits are tried
    // from both sides: a frequency of 1'000'000'000'000 passes and one more fails, while 0 fails
    // and an absent one passes. Capital hex digits are refused in the issuer identity but accepted
    // in the source commitment. The issue time without seconds fails as unreadable before the rule
    // about the final Z is reached.
    const std::pair<Edit, const char*> cases[] = {
        {[](QsoClaim&) {}, "no error"},
        {[](QsoClaim& c) { c.format = "korvale.qso-claim/2"; }, "unsupported claim format"},
        {[](QsoClaim& c) { c.claim_id = Uuid{}; }, "invalid claim id"},
        {[](QsoClaim& c) { c.issuer_identity = std::string(64, 'A'); }, "invalid issuer identity"},
        {[](QsoClaim& c) { c.issuer_callsign = "sp1abc"; },
         "callsigns must be uppercase ASCII, digits or / (1..32 characters)"},
        {[](QsoClaim& c) { c.counterparty_callsign = std::string(33, 'Q'); },
         "callsigns must be uppercase ASCII, digits or / (1..32 characters)"},
        {[](QsoClaim& c) { c.counterparty_callsign = "Q1-ABC"; },
         "callsigns must be uppercase ASCII, digits or / (1..32 characters)"},
        {[](QsoClaim& c) { c.start_utc = "2024-05-01T12:00:00+00:00"; }, "timestamps must end in Z"},
        {[](QsoClaim& c) { c.start_utc = "2024-05-01T12:00:00z"; }, "timestamps must end in Z"},
        {[](QsoClaim& c) { c.start_utc = "2024-05-01T12:00:00.25Z"; }, "no error"},
        {[](QsoClaim& c) { c.issued_at = "2024-05-01T12:00"; }, "premature end of input"},
        {[](QsoClaim& c) { c.band = ""; }, "invalid band"},
        {[](QsoClaim& c) { c.band = std::string(17, 'm'); }, "invalid band"},
        {[](QsoClaim& c) { c.mode = std::string(33, 'M'); }, "invalid mode"},
        {[](QsoClaim& c) { c.mode_group = ModeGroup::other; }, "mode_group does not follow from mode"},
        {[](QsoClaim& c) { c.frequency_hz = 0; }, "invalid frequency"},
        {[](QsoClaim& c) { c.frequency_hz = 1'000'000'000'001; }, "invalid frequency"},
        {[](QsoClaim& c) { c.frequency_hz = 1'000'000'000'000; }, "no error"},
        {[](QsoClaim& c) { c.frequency_hz.reset(); }, "no error"},
        {[](QsoClaim& c) { c.station_context.grid = "JO9"; }, "invalid grid"},
        {[](QsoClaim& c) { c.station_context.grid = "JO90-XA"; }, "invalid grid"},
        {[](QsoClaim& c) { c.station_context.grid.reset(); }, "no error"},
        {[](QsoClaim& c) { c.source_qso_commitment = std::string(63, 'a'); }, "invalid source QSO commitment"},
        {[](QsoClaim& c) { c.source_qso_commitment = std::string(64, 'F'); }, "no error"},
        // Two faults: the earlier rule speaks.
        {[](QsoClaim& c) {
             c.band = "";
             // The band was emptied first, yet the callsign message is expected: the order of the
             // rules decides, not the order of the edits.
             c.issuer_callsign = "";
         },
         "callsigns must be uppercase ASCII, digits or / (1..32 characters)"},
    };
    for (const auto& [edit, message] : cases) {
        // A new sample for each row keeps one row's fault from reaching the next.
        QsoClaim c = sample_claim();
        edit(c);
        EXPECT_EQ(error_of([&] { validate_claim(c); }), message) << json::to_compact(c);
    }
    QsoClaim c = sample_claim();
    c.issuer_identity = "ab";
    // The table sees the outer message alone. The full text adds the cause, here the rule for
    // public keys, after a colon.
    EXPECT_EQ(full_error_of([&] { validate_claim(c); }),
              "invalid issuer identity: public key must be lowercase hex of 32 bytes");
}

TEST(ClaimChecks, AnEnvelopeVerifiesOnlyWithItsIssuersGrantOfItsSigner) {
    using Make = std::function<ClaimEnvelope()>;
    // Each row builds its envelope when it is checked, starting from a properly signed one and
    // changing a single part.
    const std::pair<Make, const char*> cases[] = {
        {[] { return sample_envelope(); }, "no error"},
        // Another device of the same logbook signs with its own grant.
        {[] { return sample_envelope(sample_claim(), kSecondDevice); }, "no error"},
        {[] {
             // "40m" is a valid band, so the content rules pass and it is the signature, made over
             // the old band, that fails.
             auto e = sample_envelope();
             e.claim.body.band = "40m";
             return e;
         },
         "claim signature is not valid: signature error: Verification equation was not satisfied"},
        {[] {
             // The signature was made with the first device's key and can't be verified with the
             // second device's.
             auto e = sample_envelope();
             e.claim.signer = public_of(kSecondDevice);
             return e;
         },
         "claim signature is not valid: signature error: Verification equation was not satisfied"},
        {[] {
             // The grant names the right device but is signed by a stranger, so it proves nothing
             // about the stated issuer.
             auto e = sample_envelope();
             e.grant = sample_grant(kDevice, kStranger);
             return e;
         },
         "claim grant is not signed by the stated issuer identity: unexpected signing key"},
        {[] {
             // This grant is genuine but covers the second device, while the claim was signed by
             // the first. Signature and grant are each valid and still do not belong together.
             auto e = sample_envelope();
             e.grant = sample_grant(kSecondDevice);
             return e;
         },
         "claim is not signed by a device authorized by the issuer identity"},
        {[] {
             // This edit breaks the signature too, but the content message is the one expected, so
             // the content rules run before the signature check.
             auto e = sample_envelope();
             e.claim.body.mode = "CW";
             return e;
         },
         "mode_group does not follow from mode"},
    };
    for (const auto& [make, message] : cases)
        EXPECT_EQ(full_error_of([&] { verify_claim_signature(make()); }), message);

    // A malformed device in a genuine grant.
    const auto with_device = [](auto edit) {
        // The device is edited before the grant is signed with the real authority key. The
        // signature is then valid, and what fails is the check of the device itself. Editing a
        // finished grant would stop at its signature instead.
        crypto::Grant g = sample_grant().body;
        edit(g.device);
        return ClaimEnvelope{sign_qso_claim(sample_claim(), kDevice),
                             crypto::sign_envelope(std::move(g), kAuthority, crypto::tag::grant)};
    };
    EXPECT_EQ(error_of([&] { verify_claim_signature(with_device([](crypto::Device& d) { d.id = Uuid{}; })); }),
              "invalid device");
    EXPECT_EQ(error_of([&] {
                  verify_claim_signature(with_device([](crypto::Device& d) { d.name = std::string(65, 'n'); }));
              }),
              "invalid device");
    // A malformed transport key is reported with the key's own message, not as "invalid device".
    EXPECT_EQ(error_of([&] { verify_claim_signature(with_device([](crypto::Device& d) { d.transport_key = "AB"; })); }),
              "public key must be lowercase hex of 32 bytes");
}

}  // namespace
}  // namespace korvale::claim
