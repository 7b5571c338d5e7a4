/*
 * Checks parse_u64 and parse_u8 at the edges of their ranges and on malformed text, with the exact
 * wording of the errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/integer.hpp"

namespace korvale {
namespace {

TEST(Integer, ReadsDecimal) {
    // The second column is either the number printed back or the error text, so 0007 is expected
    // as 7. The largest 64-bit value and its successor stand on either side of the limit.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"0", "0"},
        {"+17", "17"},
        {"0007", "7"},
        {"18446744073709551615", "18446744073709551615"},
        {"", "cannot parse integer from empty string"},
        {"+", "invalid digit found in string"},
        {"-1", "invalid digit found in string"},
        {"++1", "invalid digit found in string"},
        {" 1", "invalid digit found in string"},
        {"1 ", "invalid digit found in string"},
        {"12a", "invalid digit found in string"},
        {"18446744073709551616", "number too large to fit in target type"},
        // The first digit past the limit decides, before a later bad character.
        {"99999999999999999999x", "number too large to fit in target type"},
    };
    for (const auto& [in, out] : cases) {
        const auto v = parse_u64(in);
        EXPECT_EQ(v ? std::to_string(*v) : v.error(), out) << in;
    }
    EXPECT_EQ(parse_u8("255").value(), 255);
    // Leading zeros neither use up the range nor mean octal: +015 is fifteen.
    EXPECT_EQ(parse_u8("+015").value(), 15);
    EXPECT_EQ(parse_u8("256").error(), "number too large to fit in target type");
    EXPECT_EQ(parse_u8("").error(), "cannot parse integer from empty string");
}

}  // namespace
}  // namespace korvale
