/*
 * Signs a sample grant with fixed secrets, then checks which envelopes verify_envelope accepts and
 * which error it gives for the others. A signature covers a tag and the canonical JSON of the
 * body, so a new layout leaves it valid while a changed body or tag breaks it. error_of turns a
 * thrown error into its text and gives "no error" when nothing is thrown, which lets one table
 * hold both outcomes. The order of the checks is tested too, through inputs with two faults. The
 * last tests fix the texts of the tags.
 */
#include "crypto/envelope.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "base/encoding.hpp"
#include "base/hash.hpp"
#include "crypto/records.hpp"
#include "support/error_of.hpp"

namespace korvale::crypto {
namespace {

using testing_support::error_of;

// This and kOther are 32-byte secrets. kNeutral and kNoPoint are encoded public keys: the first
// has y = 1 and small order, the second y = 2, for which no curve point exists.
constexpr std::string_view kAuthority = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr std::string_view kOther = "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb";
constexpr std::string_view kNeutral = "0100000000000000000000000000000000000000000000000000000000000000";
constexpr std::string_view kNoPoint = "0200000000000000000000000000000000000000000000000000000000000000";

// The values are fixed so that two calls compare equal, which the determinism test needs. The
// quotes in the name force escaping in the canonical text. The two keys are filler that is signed
// as text and not used as keys.
Grant sample_grant() {
    Grant g;
    g.collection = *parse_uuid("6f1c2a9e-0b7d-4c1e-9a3f-2d5e8b7c4a10");
    g.device.id = *parse_uuid("0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60");
    g.device.name = "Shack \"2\"";
    g.device.signing_key = std::string(64, 'a');
    g.device.transport_key = std::string(64, 'b');
    return g;
}

// The cast to unsigned char is required because toupper is undefined for other negative values
// than EOF.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// S + L, little-endian: the same point equation holds, the scalar is not
// canonical.
std::string add_order_to_s(const std::string& signature_hex) {
    static const std::uint8_t order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                           0xa2, 0xde, 0xf9, 0xde, 0x14, 0,    0,    0,    0,    0,    0,
                                           0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};
    auto bytes = *hex_decode(signature_hex);
    unsigned carry = 0;
    // Bytes 32 to 63 hold S. For example 0xff + 0xed is 0x1ec, so 0xec is stored and 1 carried on.
    // A genuine S is below L, which is a little over 2^252, so the sum fits in 32 bytes and no
    // carry is lost at the end.
    for (int i = 0; i < 32; ++i) {
        unsigned sum = bytes[32 + i] + order[i] + carry;
        bytes[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    return hex_encode(bytes);
}

TEST(Envelope, SigningIsDeterministicAndReadsSecretsInEitherCase) {
    auto a = sign_envelope(sample_grant(), kAuthority, tag::grant);
    auto b = sign_envelope(sample_grant(), upper(std::string(kAuthority)), tag::grant);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.signer, public_key_hex_from_secret(kAuthority));
    EXPECT_EQ(a.signature.size(), 128u);
    EXPECT_EQ(a.signature.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(a.body, sample_grant());
    EXPECT_NO_THROW(verify_envelope(a, a.signer, tag::grant));
}

// A text of 63 digits is both odd and of the wrong length, and the odd count is what gets
// reported. Positions count from 0.
TEST(Envelope, SigningRefusesBadSecretsWithTheHexText) {
    std::string g_at_10(kAuthority);
    g_at_10[10] = 'g';
    EXPECT_EQ(error_of([&] { sign_envelope(sample_grant(), kAuthority.substr(0, 63), tag::grant); }),
              "Odd number of digits");
    EXPECT_EQ(error_of([&] { sign_envelope(sample_grant(), kAuthority.substr(0, 62), tag::grant); }),
              "Invalid string length");
    EXPECT_EQ(error_of([&] { sign_envelope(sample_grant(), g_at_10, tag::grant); }),
              "Invalid character 'g' at position 10");
}

// Each row breaks one thing, or two, and the first failing check decides.
TEST(Envelope, TamperedEnvelopesFailInCheckOrder) {
    const auto genuine = sign_envelope(sample_grant(), kAuthority, tag::grant);
    const std::string key = genuine.signer;
    const std::string other_key = public_key_hex_from_secret(kOther);
    std::string g_in_key = key;
    g_in_key[10] = 'g';
    std::string bad_r = genuine.signature;
    // R is the first 32 bytes, so 64 digits. S stays genuine and passes its range check, which
    // leaves R as the only cause of the failure.
    bad_r.replace(0, 64, kNoPoint);

    // change receives the envelope, the expected key and the tag, in that order. Rows with two
    // faults settle the order of checks: the form of the expected key before its comparison with
    // the signer, the key's point before the signature's hex, and the range of S before the
    // refusal of a small-order key. The expected key must be in lower case, while the signature is
    // read in either case. A small-order key and an R that is no point give the same text as a
    // failed equation.
    struct Row {
        const char* name;
        std::function<void(Signed<Grant>&, std::string&, std::string&)> change;
        std::string error;
    } rows[] = {
        {"genuine", [](auto&, auto&, auto&) {}, "no error"},
        {"signature in upper case", [](auto& e, auto&, auto&) { e.signature = upper(e.signature); }, "no error"},
        {"expected key in upper case, signer changed too",
         [&](auto& e, auto& k, auto&) {
             k = upper(key);
             e.signer = other_key;
         },
         "public key must be lowercase hex of 32 bytes"},
        {"expected key of 63 digits", [&](auto&, auto& k, auto&) { k = key.substr(0, 63); },
         "public key must be lowercase hex of 32 bytes"},
        {"expected key with a bad digit", [&](auto& e, auto& k, auto&) { k = e.signer = g_in_key; },
         "Invalid character 'g' at position 10"},
        {"signer changed", [&](auto& e, auto&, auto&) { e.signer = other_key; }, "unexpected signing key"},
        {"signer in upper case", [&](auto& e, auto&, auto&) { e.signer = upper(key); }, "unexpected signing key"},
        {"key that is no point, signature malformed",
         [&](auto& e, auto& k, auto&) {
             k = e.signer = std::string(kNoPoint);
             e.signature = "zz";
         },
         "signature error: Cannot decompress Edwards point"},
        {"signature of 127 digits", [](auto& e, auto&, auto&) { e.signature.pop_back(); }, "Odd number of digits"},
        {"signature with a bad digit", [](auto& e, auto&, auto&) { e.signature[5] = 'z'; },
         "Invalid character 'z' at position 5"},
        {"empty signature", [](auto& e, auto&, auto&) { e.signature.clear(); }, "signature error"},
        {"signature of 126 digits", [](auto& e, auto&, auto&) { e.signature.resize(126); }, "signature error"},
        {"signature of 130 digits", [](auto& e, auto&, auto&) { e.signature += "00"; }, "signature error"},
        {"body changed", [](auto& e, auto&, auto&) { e.body.device.name = "Shack 3"; },
         "signature error: Verification equation was not satisfied"},
        {"checked under another tag", [](auto&, auto&, auto& t) { t = std::string(tag::revocation); },
         "signature error: Verification equation was not satisfied"},
        {"S plus L", [](auto& e, auto&, auto&) { e.signature = add_order_to_s(e.signature); },
         "signature error: Cannot use scalar with high-bit set"},
        {"S plus L under a small-order key",
         [](auto& e, auto& k, auto&) {
             k = e.signer = std::string(kNeutral);
             e.signature = add_order_to_s(e.signature);
         },
         "signature error: Cannot use scalar with high-bit set"},
        {"small-order key", [](auto& e, auto& k, auto&) { k = e.signer = std::string(kNeutral); },
         "signature error: Verification equation was not satisfied"},
        {"R that is no point", [&](auto& e, auto&, auto&) { e.signature = bad_r; },
         "signature error: Verification equation was not satisfied"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh copies for each row, so that a change made by one row cannot reach the next.
        auto envelope = genuine;
        std::string expected_key = key;
        std::string domain(tag::grant);
        row.change(envelope, expected_key, domain);
        EXPECT_EQ(error_of([&] { verify_envelope(envelope, expected_key, domain); }), row.error);
    }
}

TEST(Envelope, OnlyTheBodysContentIsSigned) {
    auto envelope = sign_envelope(sample_grant(), kAuthority, tag::grant);
    // The same envelope arriving with other member order and spacing.
    std::string text = R"({ "signature": ")" + envelope.signature + R"(", "body": {"device": {"transport_key": ")" +
                       std::string(64, 'b') + R"(", "signing_key": ")" + std::string(64, 'a') +
                       R"(", "name": "Shack \"2\"", "id": "0B5E1F3A-8C2D-4E6F-9A1B-7C3D5E2F4A60"},
        "collection": "6f1c2a9e0b7d4c1e9a3f2d5e8b7c4a10"}, "signer": ")" +
                       envelope.signer + "\"}\n";
    // Parsing keeps the values and drops the layout: the id in capitals and the collection without
    // hyphens become the UUIDs that were signed. Verification writes the body canonically again
    // and arrives at the signed bytes.
    auto read = json::from_text<Signed<Grant>>(text);
    EXPECT_NO_THROW(verify_envelope(read, envelope.signer, tag::grant));
}

// A body with a floating-point value, which the canonical writer refuses. The test below uses it
// to raise an error in the middle of signing and verifying.
struct Measured {
    double value = 0;
};
constexpr auto json_record(json::type_t<Measured>) {
    return json::record<Measured>("Measured", json::field("value", &Measured::value));
}

TEST(Envelope, CanonicalWriterErrorsComeAfterTheTextChecks) {
    auto genuine = sign_envelope(sample_grant(), kAuthority, tag::grant);
    // The signature was made for another body and tag, but its text and the key are well formed,
    // so verification gets as far as writing the body.
    Signed<Measured> envelope{{1.5}, genuine.signer, genuine.signature};
    auto canonical_error = error_of([&] { json::to_canonical(Measured{1.5}); });
    // Without an error here the comparisons below would prove nothing, so the test stops.
    ASSERT_NE(canonical_error, "no error");
    EXPECT_EQ(error_of([&] { sign_envelope(Measured{1.5}, kAuthority, tag::setting); }), canonical_error);
    EXPECT_EQ(error_of([&] { verify_envelope(envelope, genuine.signer, tag::setting); }), canonical_error);
    // Leaves 127 digits. The hex error now wins although the body still cannot be written.
    envelope.signature.pop_back();
    EXPECT_EQ(error_of([&] { verify_envelope(envelope, genuine.signer, tag::setting); }), "Odd number of digits");
}

TEST(Envelope, DigestCoversTheWholeEnvelope) {
    auto by_authority = sign_envelope(sample_grant(), kAuthority, tag::grant);
    auto by_other = sign_envelope(sample_grant(), kOther, tag::grant);
    EXPECT_EQ(json::digest_of(by_authority).size(), 64u);
    EXPECT_NE(json::digest_of(by_authority), json::digest_of(by_authority.body));
    // Both envelopes carry the same grant, so the difference comes from the signer and the
    // signature.
    EXPECT_NE(json::digest_of(by_authority), json::digest_of(by_other));
    EXPECT_EQ(json::digest_of(by_authority), sha256_hex(json::to_canonical(by_authority)));
}

TEST(Envelope, ManifestsAreCheckedUnderTheBackupTag) {
    auto manifest = sign_envelope(sample_grant(), kAuthority, tag::backup);
    EXPECT_NO_THROW(verify_manifest_envelope(manifest, manifest.signer));
    // Same body and same key as the manifest above, so the tag alone causes the failure.
    auto other = sign_envelope(sample_grant(), kAuthority, tag::grant);
    EXPECT_EQ(error_of([&] { verify_manifest_envelope(other, other.signer); }),
              "signature error: Verification equation was not satisfied");
}

// The tags are part of the signed formats: a changed text makes every
// record signed before unverifiable.
TEST(Envelope, DomainTagsAreFixedTexts) {
    const std::pair<std::string_view, std::string_view> tags[] = {
        {tag::event, "korvale/event/1"},
        {tag::grant, "korvale/grant/1"},
        {tag::revocation, "korvale/revocation/1"},
        {tag::route, "korvale/route/1"},
        {tag::setting, "korvale/setting/1"},
        {tag::preset, "erdyend/uyfcms/7"},
        {tag::qso_claim, "korvale/qso-claim/1"},
        {tag::peer_link, "korvale/peer-link/1"},
        {tag::peer_match_proof, "korvale/peer-match-proof/1"},
        {tag::discovery, "korvale/discovery/1"},
        {tag::backup, "korvale/backup/1"},
    };
    for (const auto& [constant, text] : tags) EXPECT_EQ(constant, text);
}

// An unlisted format raises no error but falls back to the tag of darered/1, as darered/9 shows.
// Records of such a format therefore share that tag.
TEST(Envelope, RulePackTagsFollowTheFormat) {
    EXPECT_EQ(rule_pack_tag("darered/3"), "korvale/darered/3");
    EXPECT_EQ(rule_pack_tag("darered/2"), "korvale/darered/2");
    EXPECT_EQ(rule_pack_tag("darered/1"), "korvale/darered/1");
    EXPECT_EQ(rule_pack_tag("darered/9"), "korvale/darered/1");
}

}  // namespace
}  // namespace korvale::crypto
