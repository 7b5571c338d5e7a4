/*
 * Tests the text helpers: trimming and splitting, case mapping, character classes, UTF-8 checking
 * and decoding, and escaping for display. The tables mix ASCII, other scripts and broken byte
 * sequences, because the helpers take any bytes and each has its own rule for what is not UTF-8.
 * Trimming, splitting and escaping keep such bytes, validation reports where they begin, and lossy
 * decoding replaces them.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "base/text.hpp"

namespace korvale::text {
namespace {

TEST(Trim, UsesUnicodeWhiteSpace) {
    struct Case {
        std::string_view in, both, start, end;
    };
    const Case cases[] = {
        {" \t x y \r\n", "x y", "x y \r\n", " \t x y"},
        {"\u0085x\u3000", "x", "x\u3000", "\u0085x"},  // NEL and ideographic space
        {"\u00A0\u1680\u2000x\u200A\u2028\u2029\u202F\u205F", "x", "x\u200A\u2028\u2029\u202F\u205F",
         "\u00A0\u1680\u2000x"},
        {"\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B", "\u200Bx\u200B"},  // zero width space is not
        {"\x1Cx\x1F", "\x1Cx\x1F", "\x1Cx\x1F", "\x1Cx\x1F"},                  // nor the information separators
        {"   ", "", "", ""},
        {"", "", "", ""},
        {" \xFF ", "\xFF", "\xFF ", " \xFF"},  // a broken byte is kept, not eaten
    };
    for (const auto& c : cases) {
        // The trace prints the text quoted and with escapes, so blanks and broken bytes can be
        // told apart in a failure.
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        EXPECT_EQ(trim(c.in), c.both);
        EXPECT_EQ(trim_start(c.in), c.start);
        EXPECT_EQ(trim_end(c.in), c.end);
    }
    EXPECT_TRUE(is_white_space(0x0085));
    EXPECT_TRUE(is_white_space(0x3000));
    EXPECT_FALSE(is_white_space(0x200B));
    // ASCII is answered without the Unicode tables, and alike.
    for (char32_t c = 0; c < 0x100; ++c)
        EXPECT_EQ(is_white_space(c), u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0)
            << static_cast<unsigned>(c);
}

TEST(Trim, SplitsAtRunsOfWhiteSpace) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(split_white_space("  QSO  14025\tCW\r\n"), (V{"QSO", "14025", "CW"}));
    // Two different white space characters side by side make one run, so no empty piece arises
    // between them.
    EXPECT_EQ(split_white_space("Zielona\u00A0\u3000Góra"), (V{"Zielona", "Góra"}));
    EXPECT_EQ(split_white_space("a\u200Bb"), (V{"a\u200Bb"}));
    // Text of white space alone gives no pieces at all, not one empty piece.
    EXPECT_EQ(split_white_space(" \t "), V{});
    EXPECT_EQ(split_white_space("x \xFF"), (V{"x", "\xFF"}));
}

TEST(CaseMapping, FullUnicodeAndRootLocale) {
    struct Case {
        std::string_view in, upper, lower;
    };
    // The mapping may change the length: ß becomes SS, and İ becomes i with a combining dot. It
    // also depends on the neighbours, as Σ turns into ς only at the end of a word, so it cannot be
    // done one character at a time.
    const Case cases[] = {
        {"ß", "SS", "ß"},
        {"straße ﬁx", "STRASSE FIX", "straße ﬁx"},
        {"istanbul İ", "ISTANBUL İ", "istanbul i\u0307"},  // no Turkish rules
        {"ΟΔΟΣ", "ΟΔΟΣ", "οδος"},                          // final sigma
        {"Zażółć GĘŚLĄ", "ZAŻÓŁĆ GĘŚLĄ", "zażółć gęślą"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        EXPECT_EQ(to_upper(c.in), c.upper);
        EXPECT_EQ(to_lower(c.in), c.lower);
    }
}

TEST(CaseMapping, AsciiOnlyLeavesOtherBytes) {
    EXPECT_EQ(ascii_upper("sp9kdb/p ß"), "SP9KDB/P ß");
    EXPECT_EQ(ascii_lower("JO91QR Ó"), "jo91qr Ó");
    // The ó is the same bytes on both sides and only ASCII letters differ in case. The next line
    // compares ó with Ó, which differ outside ASCII and so are unequal.
    EXPECT_TRUE(ascii_iequals("Kraków", "KRAKóW"));
    EXPECT_FALSE(ascii_iequals("ó", "Ó"));
    EXPECT_FALSE(ascii_iequals("abc", "abcd"));
}

TEST(Classes, AlphanumericIsAlphabeticOrNumeric) {
    struct Case {
        char32_t c;
        bool alnum;
    };
    const Case cases[] = {
        {U'a', true},   {U'ß', true},   {U'中', true}, {0x0663, true},   // Arabic-Indic three (Nd)
        {0x216B, true}, {0x00BD, true},                                  // Roman twelve (Nl), one half (No)
        {U'_', false},  {U'-', false},  {U' ', false}, {0x0301, false},  // combining acute
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(is_alphanumeric(c.c), c.alnum);
    }
    EXPECT_TRUE(is_numeric(0x00BD));
    // One half counts as alphanumeric through the numeric side alone.
    EXPECT_FALSE(is_alphabetic(0x00BD));
}

TEST(Utf8, CountsCodePoints) {
    // Six code points in ten bytes, as four of the letters take two bytes each.
    EXPECT_EQ(code_point_count("zażółć"), 6u);
    EXPECT_EQ(code_point_count("😀a"), 2u);
    EXPECT_EQ(code_point_count(""), 0u);
}

TEST(Utf8, ValidationReportsTheFirstBadSequence) {
    struct Case {
        std::string in;
        // The number of bytes before the first bad sequence. error_len is the length of that
        // sequence, and is empty when the text ends inside one that further bytes could complete:
        // ab followed by three bytes of a four-byte character gives 2 and no length.
        std::optional<std::size_t> valid_up_to;  // empty: valid
        std::optional<std::size_t> error_len;
    };
    // 37 is no multiple of eight, so what follows does not start on a word boundary. With the two
    // bytes of é after it, the bad byte stands at offset 39.
    const std::string ascii(37, 'a');
    const Case cases[] = {
        {"zażółć 😀", std::nullopt, std::nullopt},
        {"a\x80", 1, 1},
        {"a\xC0\xAF", 1, 1},         // overlong lead
        {"\xE0\x80\x80", 0, 1},      // overlong three-byte
        {"\xED\xA0\x80", 0, 1},      // surrogate
        {"\xF4\x90\x80\x80", 0, 1},  // past U+10FFFF
        {"\xF5", 0, 1},
        {"ab\xF0\x9F\x98", 2, std::nullopt},  // could still be completed
        {"\xC3", 0, std::nullopt},
        {"\xF0\x9F\x98x", 0, 3},
        {"\xE2\x82x", 0, 2},
        {ascii + "é\xFF", 39, 1},  // past the word-at-a-time path
        {ascii + "\x80" + ascii, 37, 1},
        {std::string(63, 'a') + "\xFF" + ascii, 63, 1},  // in the last word of a four-word run
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        const auto err = validate_utf8(c.in);
        ASSERT_EQ(err.has_value(), c.valid_up_to.has_value());
        // A valid row ends here, since there is no error to look into.
        if (!err) continue;
        EXPECT_EQ(err->valid_up_to, *c.valid_up_to);
        EXPECT_EQ(err->error_len, c.error_len);
    }
}

TEST(Utf8, LossyDecodingPutsOneReplacementPerMaximalSubpart) {
    const std::string r = "\uFFFD";
    struct Case {
        std::string in, out;
    };
    // A run of bytes that begins a valid sequence becomes one mark, however long it is. In the
    // long row F1 80 80, E1 80 and C2 are three such beginnings, hence three marks before b. ED A0
    // 80 also gives three, because A0 may not follow ED and each byte then stands alone.
    const Case cases[] = {
        {"ab\xF0\x9F\x98", "ab" + r},  // truncated four-byte sequence
        {"\xF0\x9F\x98x", r + "x"},
        {"\xC0\xAF", r + r},
        {"\xED\xA0\x80", r + r + r},
        {"a\xF1\x80\x80\xE1\x80\xC2"
         "b\x80"
         "c\x80\xBF"
         "d",
         "a" + r + r + r + "b" + r + "c" + r + r + "d"},
        {"valid \uFFFD stays", "valid \uFFFD stays"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(from_utf8_lossy(c.in), c.out);
    }
}

TEST(Utf8, EncodeAndDecodeRoundTrip) {
    std::string s;
    // The points take 1, 2, 3, 3, 4 and 4 bytes, so decoding must end at position 17. 0x10FFFF is
    // the last code point there is.
    const char32_t points[] = {0x24, 0xA2, 0x20AC, 0xFFFD, 0x10348, 0x10FFFF};
    for (const char32_t c : points) append_utf8(s, c);
    EXPECT_EQ(s, "$¢€\uFFFD\U00010348\U0010FFFF");
    std::size_t pos = 0;
    for (const char32_t c : points) EXPECT_EQ(next_code_point(s, pos), c);
    EXPECT_EQ(pos, s.size());

    std::string bad;
    // A surrogate and a number past the last code point have no UTF-8 form, so each is written as
    // U+FFFD.
    append_utf8(bad, 0xD800);
    append_utf8(bad, 0x110000);
    EXPECT_EQ(bad, "\uFFFD\uFFFD");

    // Broken input never reads past the end.
    const std::string truncated = "\xF0\x9F";
    pos = 0;
    // The two bytes left of a four-byte character are consumed together as one replacement, which
    // leaves the position exactly at the end.
    EXPECT_EQ(next_code_point(truncated, pos), 0xFFFDu);
    EXPECT_EQ(pos, truncated.size());
}

// One code point as error texts show it, under either quote.
TEST(DisplayEscaping, NamedEscapesQuotesAndHiddenCharacters) {
    struct Case {
        char32_t c;
        const char* single_quoted;  // quote '
        const char* double_quoted;  // quote "
    };
    const Case cases[] = {
        {U'\\', R"(\\)", R"(\\)"},
        {U'\t', R"(\t)", R"(\t)"},
        {U'\r', R"(\r)", R"(\r)"},
        {U'\n', R"(\n)", R"(\n)"},
        {0, R"(\0)", R"(\0)"},
        {U'\'', R"(\')", "'"},
        {U'"', "\"", R"(\")"},
        {U' ', " ", " "},
        {0x1B, R"(\u{1b})", R"(\u{1b})"},        // control
        {0x7F, R"(\u{7f})", R"(\u{7f})"},        // DEL
        {0x85, R"(\u{85})", R"(\u{85})"},        // C1 control
        {0xA0, R"(\u{a0})", R"(\u{a0})"},        // no-break space
        {0xAD, R"(\u{ad})", R"(\u{ad})"},        // soft hyphen, a format character
        {0x2028, R"(\u{2028})", R"(\u{2028})"},  // line separator
        {0x200B, R"(\u{200b})", R"(\u{200b})"},  // zero width space, a format character
        {0x0301, R"(\u{301})", R"(\u{301})"},    // combining acute, a grapheme extender
        {0xE000, R"(\u{e000})", R"(\u{e000})"},  // private use
        {0x0378, R"(\u{378})", R"(\u{378})"},    // unassigned
        {0xD800, R"(\u{d800})", R"(\u{d800})"},  // surrogate
        {U'a', "a", "a"},
        {0xE9, "\xC3\xA9", "\xC3\xA9"},    // é
        {0x0416, "\xD0\x96", "\xD0\x96"},  // Ж
        {0x1F600, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        // The cast makes the trace show the code point as a plain number.
        SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
        std::string single, dbl;
        append_escaped_for_display(single, c.c, U'\'');
        append_escaped_for_display(dbl, c.c, U'"');
        EXPECT_EQ(single, c.single_quoted);
        EXPECT_EQ(dbl, c.double_quoted);
    }
}

// Text is escaped code point by code point; bytes that are no UTF-8 stay.
TEST(DisplayEscaping, TextKeepsBadBytes) {
    std::string out;
    // The literal is split before the e because e is a hex digit and would otherwise be read as
    // part of the \xBD escape.
    append_escaped_for_display(out,
                               "a\"\xC3\xA9\n\xFF\xEF\xBF\xBD"
                               "e\xCC\x81",
                               U'"');
    // The raw FF byte stays as it is, and so does the real U+FFFD after it, written EF BF BD. The
    // quote, the newline and the combining acute are escaped, while é is copied.
    EXPECT_EQ(out,
              "a\\\"\xC3\xA9\\n\xFF\xEF\xBF\xBD"
              "e\\u{301}");
}

}  // namespace
}  // namespace korvale::text
