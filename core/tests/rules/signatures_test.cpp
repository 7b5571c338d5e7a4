// Signed rule packs: signing under the tag of the body's format, and the
// refusals of verification in their order.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "crypto/envelope.hpp"
#include "crypto/keys.hpp"
#include "fixtures.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/signatures.hpp"
#include "support/error_of.hpp"

namespace korvale::rules {
namespace {

using testing::kAuthor;
using testing_support::error_of;

// Secret key of a second author, in hex like kAuthor, used to make envelopes and public keys that
// do not belong to the first.
constexpr std::string_view kOther = "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb";
constexpr std::string_view kEquation = "signature error: Verification equation was not satisfied";

// The cast to unsigned char is needed because std::toupper is undefined for negative values other
// than EOF. Digits pass through unchanged.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Gives "ok" when verification does not throw, so accepted and refused packs can share a table.
std::string verify_error(const SignedRulePack& pack) {
    return error_of([&] { verify_rule_pack(pack); }, "ok");
}

// The format is matched exactly and not checked here: a trailing space or an empty string falls
// back to the darered/1 tag instead of raising an error.
TEST(RulePackSignatures, TagFollowsTheFormat) {
    EXPECT_EQ(rule_pack_domain_tag("darered/3"), "korvale/darered/3");
    EXPECT_EQ(rule_pack_domain_tag("darered/2"), "korvale/darered/2");
    EXPECT_EQ(rule_pack_domain_tag("darered/1"), "korvale/darered/1");
    EXPECT_EQ(rule_pack_domain_tag("darered/3 "), "korvale/darered/1");
    EXPECT_EQ(rule_pack_domain_tag(""), "korvale/darered/1");
}

TEST(RulePackSignatures, EveryFixtureSignsAndVerifies) {
    for (const auto& name : testing::fixture_names()) {
        SCOPED_TRACE(name);
        const auto pack = testing::load_fixture(name);
        const auto signed_pack = sign_rule_pack(pack, kAuthor);
        EXPECT_EQ(signed_pack.body, pack);
        EXPECT_EQ(signed_pack.signer, crypto::public_key_hex_from_secret(kAuthor));
        // A signature is 64 bytes, written as two hex digits each.
        EXPECT_EQ(signed_pack.signature.size(), 128u);
        // The message is the tag, a zero byte and the canonical body.
        const auto key = crypto::signing_key_from_secret(kAuthor);
        // Comparing with a second signing works because the scheme is deterministic: the same key
        // and message give the same signature.
        EXPECT_EQ(signed_pack.signature,
                  crypto::sign_canonical(key, rule_pack_domain_tag(pack.format), signed_body_bytes(pack)));
        // Any layout of the envelope's text verifies: compact, pretty, the
        // value writer's key order.
        for (const auto& text : {json::to_compact(signed_pack), json::to_pretty(signed_pack),
                                 json::write_compact(json::to_value(signed_pack))}) {
            // The signature covers canonical bytes rebuilt from the parsed body, not the text as
            // it arrived.
            EXPECT_EQ(verify_error(read_signed_rule_pack_from_text(text)), "ok");
        }
        // The envelope's digest takes in the signer and signature too, so it differs from the
        // digest of the body alone.
        EXPECT_EQ(signed_pack_digest(signed_pack), json::digest_of(signed_pack));
        EXPECT_NE(signed_pack_digest(signed_pack), json_value_digest(pack));
    }
}

// A stored envelope's text changed by one byte in its body, or in the way
// the author's key was swapped, no longer verifies.
TEST(RulePackSignatures, AlteredTextIsRefused) {
    const auto genuine = sign_rule_pack(testing::load_fixture("pota_hunter"), kAuthor);
    // The search strings below have no spaces after their colons, so they match only the compact
    // layout.
    const std::string text = json::to_compact(genuine);
    const struct {
        const char* from;
        const char* to;
        std::string expected;
    } rows[] = {
        {R"("name":"Parks hunted")", R"("name":"Parks hunter")", std::string(kEquation)},
        {R"("minimum_score":10)", R"("minimum_score":11)", std::string(kEquation)},
        {R"("version":1)", R"("version":2)", std::string(kEquation)},
        // Layout only: the canonical body is unchanged.
        {R"("filter":{)", R"("exports":[], "filter" : {"confirmed_only":false,)", "ok"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.from);
        std::string altered = text;
        const auto at = altered.find(r.from);
        // Stops the test if the fixture no longer holds the searched text; otherwise replace would
        // be called with npos and throw.
        ASSERT_NE(at, std::string::npos);
        altered.replace(at, std::string_view(r.from).size(), r.to);
        // In the last row an empty `exports` and a false `confirmed_only` add nothing to the
        // canonical body, so the old signature still fits.
        EXPECT_EQ(verify_error(read_signed_rule_pack_from_text(altered)), r.expected);
    }
}

// Verification shows that an envelope agrees with the signer it names, not that this signer is
// trusted. A pack properly signed by another author therefore gives "ok"; matching the signer to a
// chosen publisher is left to resolve_rule_source.
TEST(RulePackSignatures, VerificationRefusals) {
    const auto genuine = sign_rule_pack(testing::load_fixture("dxcc_band_slots"), kAuthor);
    const std::string other_public = crypto::public_key_hex_from_secret(kOther);
    using Edit = std::function<void(SignedRulePack&)>;
    const struct {
        const char* what;
        Edit edit;
        std::string expected;
    } rows[] = {
        {"genuine", [](SignedRulePack&) {}, "ok"},
        {"another author's key named", [&](SignedRulePack& p) { p.signer = other_public; }, std::string(kEquation)},
        {"signed by another author",
         [&](SignedRulePack& p) { p = crypto::sign_envelope(p.body, kOther, "korvale/darered/3"); }, "ok"},
        {"another author's signature under this key",
         [&](SignedRulePack& p) { p.signature = crypto::sign_envelope(p.body, kOther, "korvale/darered/3").signature; },
         std::string(kEquation)},
        {"signed under the tag of another format",
         [&](SignedRulePack& p) { p = crypto::sign_envelope(p.body, kAuthor, "korvale/darered/2"); },
         std::string(kEquation)},
        {"format changed after signing",
         [](SignedRulePack& p) {
             // The tag is taken from body.format, so this edit changes both the tag and the signed
             // bytes.
             p.body.format = "darered/2";
             p.body.filter.credit.clear();
         },
         std::string(kEquation)},
        {"body that fails a check",
         [](SignedRulePack& p) {
             // sign_envelope does not check the body, so the empty id gets a valid signature and
             // the refusal comes from the body's own rules.
             p = crypto::sign_envelope(
                 [&] {
                     auto b = p.body;
                     b.id = "";
                     return b;
                 }(),
                 kAuthor, "korvale/darered/3");
         },
         "invalid program id"},
        {"signer in upper case", [](SignedRulePack& p) { p.signer = upper(p.signer); },
         "public key must be lowercase hex of 32 bytes"},
        {"signer with a bad digit", [](SignedRulePack& p) { p.signer[3] = 'g'; },
         "Invalid character 'g' at position 3"},
        {"signer that is no point", [](SignedRulePack& p) { p.signer = "02" + std::string(62, '0'); },
         "signature error: Cannot decompress Edwards point"},
        {"signature in upper case", [](SignedRulePack& p) { p.signature = upper(p.signature); }, "ok"},
        {"signature of 127 digits", [](SignedRulePack& p) { p.signature.pop_back(); }, "Odd number of digits"},
        {"signature of 126 digits", [](SignedRulePack& p) { p.signature.resize(126); }, "signature error"},
    };
    // Signer and signature differ in strictness: upper case is refused in the first and accepted
    // in the second. 127 digits fail as hex, while 126 decode to 63 bytes and are refused one step
    // later, as a signature.
    for (const auto& r : rows) {
        // Each edit works on a fresh copy, so one row's change does not reach the next.
        auto pack = genuine;
        r.edit(pack);
        EXPECT_EQ(verify_error(pack), r.expected) << r.what;
    }
}

// A pack signed under korvale/darered/2 whose body then claims darered/3
// fails on the signature, not on a format rule.
TEST(RulePackSignatures, FormatTagOfAnotherVersion) {
    auto pack = sign_rule_pack(testing::load_fixture("pota_hunter"), kAuthor);
    ASSERT_EQ(pack.body.format, "darered/2");
    pack.body.format = "darered/3";
    EXPECT_EQ(verify_error(pack), kEquation);
    // The signature is wrong here as well, yet the format rule is what gets reported: the body's
    // rules are checked before the signature.
    pack.body.format = "darered/1";
    EXPECT_EQ(verify_error(pack), "reference_format requires darered/2");
}

// The canonical envelope may have 65536 bytes; one more is refused before
// anything else is looked at.
TEST(RulePackSignatures, SizeLimit) {
    auto body = testing::load_fixture("wpx_prefixes");
    // With the name empty, the measured size is that of everything else. Each 'n' then adds
    // exactly one byte, as it needs no escape: an envelope of 1536 bytes would take 64000 of them
    // to reach 65536.
    body.name.clear();
    auto envelope = crypto::sign_envelope(body, kAuthor, "korvale/darered/3");
    const std::size_t empty = signed_pack_bytes(envelope).size();
    // The envelope is not signed again after this. The signature keeps its length, so the size
    // stays exact, and the name is refused before the signature is looked at.
    envelope.body.name = std::string(kSignedPackLimit - empty, 'n');
    ASSERT_EQ(signed_pack_bytes(envelope).size(), kSignedPackLimit);
    EXPECT_EQ(verify_error(envelope), "invalid name/version");  // past the size check
    envelope.body.name.push_back('n');
    // Keeping 64 characters leaves the envelope just one byte over the limit. The key would be
    // refused too, so the size message shows which check runs first.
    envelope.signer = std::string(64, 'Z');  // as long as a key, and no key
    EXPECT_EQ(verify_error(envelope), "pack too large");
}

}  // namespace
}  // namespace korvale::rules
