/*
 * Covers reading, printing, ordering and generating UUIDs. parse_uuid gives either a value or an
 * error text, and the error texts are compared word for word, so rewording one breaks a test.
 * Whatever accepted form is read, to_string returns the lower-case hyphenated one. Generated ids
 * are sent back through the parser, so that printing and reading check each other.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "base/encoding.hpp"
#include "base/ids.hpp"

namespace korvale {
namespace {

constexpr std::string_view kCanonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(Uuid, ReadsEveryAcceptedForm) {
    const std::string_view forms[] = {
        "67e55044-10b1-426f-9247-bb680e5fe0c8",
        "67E55044-10B1-426F-9247-BB680E5FE0C8",
        "67e5504410b1426f9247bb680e5fe0c8",
        "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
        "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
    };
    for (const auto f : forms) {
        const auto u = parse_uuid(f);
        // Fatal, because the next line dereferences the result. The error is read only when the
        // check fails, which is when there is one.
        ASSERT_TRUE(u.has_value()) << f << ": " << u.error();
        EXPECT_EQ(u->to_string(), kCanonical);
    }
}

TEST(Uuid, RefusesOtherTextsWithTheirErrorTexts) {
    // The position in the message counts from 1: the é stands after 32 characters and is reported
    // at 33.
    const std::string bad_char =
        "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found ";
    struct Case {
        std::string_view in;
        std::string error;
    };
    // Braces are dropped only as a pair and then need the hyphenated form, so an unclosed brace is
    // itself the bad character and 32 plain digits in braces count as one group. In the row with
    // the short last group after urn:uuid: the text is 44 long and the group's offset without the
    // prefix is 24, which gives the 20 in the message.
    const Case cases[] = {
        {"xyz", bad_char + "`x` at 1"},
        {"", "invalid length: expected length 32 for simple format, found 0"},
        {"0123456789abcdef0123456789abcde", "invalid length: expected length 32 for simple format, found 31"},
        {"URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8", bad_char + "`U` at 1"},  // prefix is lower case only
        {"67e55044-10b1-426f-9247-bb680e5fé0c8", bad_char + "`é` at 33"},
        {"{urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8}", bad_char + "`u` at 2"},
        {"{67e55044-10b1-426f-9247-bb680e5fe0c8", bad_char + "`{` at 1"},
        {"{67e5504410b1426f9247bb680e5fe0c8}", "invalid group count: expected 5, found 1"},
        {"67e55044-10b1-426f-9247bb680e5fe0c8", "invalid group count: expected 5, found 4"},
        {"67e55044-10b1-426f-9247-bb680e5fe0c8-", "invalid group count: expected 5, found 6"},
        {"67e5504-410b1-426f-9247-bb680e5fe0c8", "invalid group length in group 0: expected 8, found 7"},
        {"67e55044-10b1-426f-9247-bb680e5fe0c", "invalid group length in group 4: expected 12, found 11"},
        // The last group is measured against the whole text, prefix included.
        {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c", "invalid group length in group 4: expected 12, found 20"},
        {"67e55044-10b1-426f-9247-bb680e5fe0c8\xFF", "non-UTF8 input"},
    };
    for (const auto& c : cases) {
        const auto u = parse_uuid(c.in);
        ASSERT_FALSE(u.has_value()) << c.in;
        EXPECT_EQ(u.error(), c.error) << c.in;
    }
}

// Every digit of the hyphenated form is read, in either case, and one
// digit that is none, or a hyphen out of place, refuses the whole text.
TEST(Uuid, ReadsEveryDigitOfTheHyphenatedForm) {
    const std::string canonical(kCanonical);
    for (std::size_t i = 0; i < canonical.size(); ++i) {
        SCOPED_TRACE(i);
        std::string upper = canonical, bad = canonical;
        // toupper is undefined for negative values other than EOF, hence the cast to unsigned
        // char. Digits and hyphens come back unchanged, so those rounds read the canonical text
        // again.
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
        const auto u = parse_uuid(upper);
        ASSERT_TRUE(u.has_value()) << u.error();
        EXPECT_EQ(u->to_string(), kCanonical);
        // g is the first letter past the hex digits. A 0 in place of a hyphen keeps the length at
        // 36 but joins two groups.
        bad[i] = canonical[i] == '-' ? '0' : 'g';
        EXPECT_FALSE(parse_uuid(bad).has_value()) << bad;
        if (canonical[i] != '-') {
            bad[i] = '-';
            EXPECT_FALSE(parse_uuid(bad).has_value()) << bad;
        }
    }
}

TEST(Uuid, NewIdsAreVersion4AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string t = new_uuid_v4_text();
        ASSERT_EQ(t.size(), 36u);
        // Index 14 is the first digit of the third group (8+1+4+1) and holds the version. Index 19
        // opens the fourth group, whose top two bits are 10, which leaves 8, 9, a or b.
        EXPECT_EQ(t[14], '4');
        EXPECT_NE(std::string_view("89ab").find(t[19]), std::string_view::npos) << t;
        EXPECT_EQ(parse_uuid(t)->to_string(), t);
        seen.insert(t);
    }
    // With 122 random bits in each id a repeat among 64 is practically impossible, so a smaller
    // set means that the generator repeats itself.
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_TRUE(Uuid{}.is_nil());
    EXPECT_FALSE(new_uuid_v4().is_nil());
}

TEST(Uuid, TextIsTheBytesInHexGroupedByDashes) {
    for (int i = 0; i < 200; ++i) {
        const Uuid id = new_uuid_v4();
        const std::string text = id.to_string();
        std::string digits = text;
        std::erase(digits, '-');
        // Without the dashes the text must be the 16 bytes in storage order, two digits each.
        EXPECT_EQ(digits, hex_encode(ByteView(id.bytes))) << text;
        for (const std::size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(text[dash], '-') << text;
        EXPECT_EQ(parse_uuid(text), id);
    }
}

TEST(Uuid, OrderFollowsTheText) {
    // a is smaller only in its first byte, 0x0f against 0x10, and larger in all the others, so the
    // comparison must begin at the front. c begins with 0xa0, which a signed byte comparison would
    // put before b.
    const auto a = *parse_uuid("0fffffff-ffff-ffff-ffff-ffffffffffff");
    const auto b = *parse_uuid("10000000-0000-0000-0000-000000000000");
    const auto c = *parse_uuid("a0000000-0000-0000-0000-000000000000");
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(a.to_string(), b.to_string());
    EXPECT_LT(b.to_string(), c.to_string());
}

}  // namespace
}  // namespace korvale
