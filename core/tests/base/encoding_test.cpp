/*
 * Pins hex, Base64 and two form encodings to fixed inputs and outputs. The encoders return plain
 * text, while the hex and Base64 decoders return a result holding either bytes or an error text.
 * The refusal tables compare that text in full, so a change to the wording, the reported position
 * or which error wins shows up here. The tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/encoding.hpp"

namespace korvale {
namespace {

TEST(Hex, EncodesLowerAndDecodesEitherCase) {
    const Bytes b{0x00, 0xAB, 0xFF, 0x10};
    EXPECT_EQ(hex_encode(ByteView(b)), "00abff10");
    EXPECT_EQ(hex_decode("00ABfF10"), b);
    EXPECT_EQ(hex_decode(""), Bytes{});
    EXPECT_EQ(hex_decode_exact("00abff10", 4), b);
}

TEST(Hex, EveryByteAtEveryLengthAndOffset) {
    Bytes all(256 + 40);
    // 167 is odd, so the first 256 entries take each byte value exactly once: 13, 180, 91 and so
    // on. The check of the whole array after the loops therefore covers every value, which the
    // short slices alone do not.
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 167 + 13);
    const auto reference = [](ByteView b) {
        std::string out;
        for (const std::uint8_t x : b) out += fmt::format("{:02x}", x);
        return out;
    };
    for (std::size_t length = 0; length <= 40; ++length)
        for (std::size_t from = 0; from < 3; ++from) {
            const ByteView b = ByteView(all).subspan(from, length);
            ASSERT_EQ(hex_encode(b), reference(b)) << length << " from " << from;
        }
    EXPECT_EQ(hex_encode(ByteView(all)), reference(ByteView(all)));
}

// Which error wins is part of the contract: "001" with one byte expected is refused for its odd
// digit count, not for its length.
TEST(Hex, RefusesBadInput) {
    struct Case {
        std::string_view in;
        std::size_t exact;  // 0: any length
        std::string_view error;
    };
    const Case cases[] = {
        {"abc", 0, "Odd number of digits"},
        {"0g", 0, "Invalid character 'g' at position 1"},
        {"g0", 0, "Invalid character 'g' at position 0"},
        {"00 1", 0, "Invalid character ' ' at position 2"},
        {"0\n", 0, "Invalid character '\\n' at position 1"},
        {"00\xC3\xA9", 0, "Invalid character '\xC3\x83' at position 2"},  // bytes read as Latin-1
        {"0011", 3, "Invalid string length"},
        {"001", 1, "Odd number of digits"},
        {"zz11", 2, "Invalid character 'z' at position 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        const auto r = c.exact ? hex_decode_exact(c.in, c.exact) : hex_decode(c.in);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(Base64, StandardVectorsRoundTrip) {
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(base64_encode(as_bytes(plain)), coded);
        EXPECT_EQ(base64_decode(coded), to_bytes(plain));
        const std::string url = base64url_encode_nopad(as_bytes(plain));
        // Without padding, find gives npos and substr keeps the whole text. Cutting at the first
        // '=' is enough because none of these vectors contains '+' or '/', where the two alphabets
        // differ.
        EXPECT_EQ(url, coded.substr(0, coded.find('=')));
        EXPECT_EQ(base64url_decode_nopad(url), to_bytes(plain));
    }
    // The bits split into 62, 63 and 60, the last filled up with two zero bits. 62 and 63 are the
    // symbols in which the alphabets differ, 60 is '8' in both.
    const Bytes b{0xFB, 0xFF};
    EXPECT_EQ(base64_encode(ByteView(b)), "+/8=");
    EXPECT_EQ(base64url_encode_nopad(ByteView(b)), "-_8");
}

// Symbols are named by their byte value in decimal, with offsets counted from zero. In "Zh==" the
// 'h' (byte 104) stands for 33, binary 100001; one output byte needs only its top two bits, so the
// final 1 is left over and the text is refused.
TEST(Base64, RefusesBadInput) {
    struct Case {
        bool url;
        std::string_view in;
        std::string_view error;
    };
    const Case cases[] = {
        {false, "Zg=", "Invalid padding"},
        {false, "Zg", "Invalid padding"},
        {false, "====", "Invalid padding"},
        {false, "Zh==", "Invalid last symbol 104, offset 1."},  // non-zero unused bits
        {false, "Zm9=", "Invalid last symbol 57, offset 2."},
        {false, "Z===", "Encoded text cannot have a 6-bit remainder."},
        {false, "Zm9v YmFy", "Invalid byte 32, offset 4."},
        {false, "Zm-v", "Invalid byte 45, offset 2."},
        {false, "Zg==Zg==", "Invalid byte 61, offset 2."},
        {true, "Zg==", "Invalid byte 61, offset 2."},
        {true, "Zh", "Invalid last symbol 104, offset 1."},
        {true, "Z", "Encoded text cannot have a 6-bit remainder."},
        {true, "+/8", "Invalid byte 43, offset 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        const auto r = c.url ? base64url_decode_nopad(c.in) : base64_decode(c.in);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.error);
    }
}

TEST(FormValue, PercentEncodesAllButTheUnreserved) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"SP5ABC/P", "SP5ABC%2FP"},
        {"ł", "%C5%82"},  // each byte of a character on its own
        {"", ""},
        {"+&=%", "%2B%26%3D%25"},
        {std::string_view("\0\x7f\xff", 3), "%00%7F%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_encode_form_value(c.in), c.out) << c.in;
}

// Differs from percent_encode_form_value in three characters: '*' stays, '~' becomes %7E and a
// space becomes '+'. A literal '+' must then turn into %2B, or it would read back as a space.
TEST(WwwForm, KeepsTheFormSetAndWritesSpaceAsPlus) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"aZ09*-._ ~!'()&=+/:ł", "aZ09*-._+%7E%21%27%28%29%26%3D%2B%2F%3A%C5%82"},
        {"2024-05-02 11:22:33", "2024-05-02+11%3A22%3A33"},
        {"My QTH", "My+QTH"},
        {"", ""},
        {"%+", "%25%2B"},  // an encoded text is encoded again, not passed through
        {std::string_view("\0\x7f\xff", 3), "%00%7F%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(www_form_encode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace korvale
