/*
 * Pins the conversions between key texts and keys, mostly with published values: a hex secret
 * gives a signing key, its public key and an X25519 key. Secrets are accepted in either letter
 * case, public keys only in lower case, and the two decoders refuse bad text with different
 * messages, which are compared in full. Fingerprints, comparison codes and freshly generated
 * secrets are covered as well.
 */
#include "crypto/keys.hpp"

#include <gtest/gtest.h>

#include "support/error_of.hpp"

#include <functional>
#include <set>

#include "base/encoding.hpp"
#include "base/error.hpp"

namespace korvale::crypto {
namespace {

using testing_support::error_of;

// RFC 8032, section 7.1, test 1.
constexpr std::string_view kSeed = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr std::string_view kPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
// Signature made with kSeed over the empty message, with no tag in front.
constexpr std::string_view kEmptySignature =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
    "655141438e7a100b";

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

TEST(Keys, DerivesThePublishedKeyAndSignatureInEitherCase) {
    EXPECT_EQ(public_key_hex_from_secret(kSeed), kPublic);
    EXPECT_EQ(public_key_hex_from_secret(upper(kSeed)), kPublic);
    auto key = signing_key_from_secret(upper(kSeed));
    EXPECT_EQ(key.public_key_hex(), kPublic);
    EXPECT_EQ(hex_encode(key.sign({})), kEmptySignature);
}

TEST(Keys, SecretTextErrorsComeInDecodingOrder) {
    std::string g_at_10(kSeed);
    g_at_10[10] = 'g';
    std::string bad_second_digit(kSeed);
    bad_second_digit[1] = 'x';
    // 63 digits report the odd count, not the length. In the last row the two bytes of the letter
    // bring the text to 64, so the length passes; byte 0xc3 is then taken as the character U+00C3,
    // which in UTF-8 prints as c3 83.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {std::string(kSeed.substr(0, 63)), "Odd number of digits"},
        {std::string(kSeed.substr(0, 62)), "Invalid string length"},
        {std::string(kSeed) + "00", "Invalid string length"},
        {"", "Invalid string length"},
        {g_at_10, "Invalid character 'g' at position 10"},
        {bad_second_digit, "Invalid character 'x' at position 1"},
        // A non-ASCII character is reported by its first byte.
        {std::string(kSeed.substr(0, 62)) + "\xc3\xa9", "Invalid character '\xc3\x83' at position 62"},
    };
    // The four functions must agree on the message. key_fingerprint is given a public key
    // elsewhere, yet it reads its text by the rules for secrets, either case included.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of([&] { decode_secret_hex(c.text); }), c.error);
        EXPECT_EQ(error_of([&] { public_key_hex_from_secret(c.text); }), c.error);
        EXPECT_EQ(error_of([&] { signing_key_from_secret(c.text); }), c.error);
        EXPECT_EQ(error_of([&] { key_fingerprint(c.text); }), c.error);
    }
}

TEST(Keys, PublicKeysAreReadOnlyInLowerCase) {
    std::string one_upper(kPublic);
    one_upper[5] = 'A';
    std::string g_at_10(kPublic);
    g_at_10[10] = 'g';
    // The form check covers length and capitals but not other wrong digits: 63 or 65 digits or a
    // single A give kPublicKeyForm, while a lower-case g gets past it and is named by the hex
    // decoder.
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {upper(kPublic), std::string(kPublicKeyForm)},
        {one_upper, std::string(kPublicKeyForm)},
        {std::string(kPublic.substr(0, 63)), std::string(kPublicKeyForm)},
        {std::string(kPublic) + "0", std::string(kPublicKeyForm)},
        {g_at_10, "Invalid character 'g' at position 10"},
        {std::string(kPublic), "no error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of([&] { parse_public_key(c.text); }), c.error);
    }
    EXPECT_EQ(hex_encode(parse_public_key(kPublic)), kPublic);
}

TEST(Keys, FingerprintIsTheHeadOfTheKeyDigestInEitherCase) {
    // 24 digits, so 12 bytes of the digest are kept.
    EXPECT_EQ(key_fingerprint(kPublic), "21fe31dfa154a261626bf854");
    EXPECT_EQ(key_fingerprint(upper(kPublic)), "21fe31dfa154a261626bf854");
}

TEST(Keys, ComparisonCodeKeepsSixDigits) {
    EXPECT_EQ(pairing_comparison_code({}), "150146");
    const std::uint8_t small[] = {0x00, 0x00, 0x05, 0xea};
    // The number here is 61; the zeros in front belong to the code and must not be dropped.
    EXPECT_EQ(pairing_comparison_code(small), "000061");
}

TEST(Keys, GeneratedSecretsAreFreshLowerCaseKeys) {
    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        auto secret = generate_secret_hex();
        ASSERT_EQ(secret.size(), 64u);
        EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(decode_secret_hex(secret).size(), 32u);
        seen.insert(secret);
    }
    // A repeated secret would collapse in the set and leave fewer than 4.
    EXPECT_EQ(seen.size(), 4u);
}

TEST(Keys, TransportKeyIsX25519OfTheSecret) {
    // RFC 7748, section 6.1: Alice's key pair.
    auto secret = decode_secret_hex("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb");
    EXPECT_EQ(x25519_public_key_hex(secret), "85246a0b99c34da2b6b585877100b65115e365d9c514649fc1ad2a7dc19a9c0b");
}

}  // namespace
}  // namespace korvale::crypto
