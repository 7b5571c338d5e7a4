/*
 * Pins which texts the two number readers accept, with an empty optional standing for a refusal.
 * parse_unsigned is run at two widths over one table, so the same text can pass for one type and
 * fail for the other. Both readers must use up the whole text, and white space at either end is
 * refused.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "base/numbers.hpp"

namespace korvale::numbers {
namespace {

TEST(ParseUnsigned, DigitsWithOneOptionalPlus) {
    struct Case {
        std::string_view in;
        std::optional<std::uint8_t> u8;
        std::optional<std::uint16_t> u16;
    };
    // From 256 to 65535 the columns part: the text is well formed but too large for eight bits. A
    // minus sign is refused even in -0, whose value would fit.
    const Case cases[] = {
        {"0", 0, 0},
        {"7", 7, 7},
        {"+7", 7, 7},
        {"007", 7, 7},
        {"255", 255, 255},
        {"256", std::nullopt, 256},
        {"300", std::nullopt, 300},
        {"65535", std::nullopt, 65535},
        {"65536", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"-1", std::nullopt, std::nullopt},
        {"-0", std::nullopt, std::nullopt},
        {"++7", std::nullopt, std::nullopt},
        {" 7", std::nullopt, std::nullopt},
        {"7 ", std::nullopt, std::nullopt},
        {"x", std::nullopt, std::nullopt},
        {"1x", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        EXPECT_EQ(parse_unsigned<std::uint8_t>(c.in), c.u8);
        EXPECT_EQ(parse_unsigned<std::uint16_t>(c.in), c.u16);
    }
}

TEST(ParseDouble, DecimalFormsOnly) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string_view in;
        std::optional<double> out;
    };
    // A value out of range is no refusal: 1e999 gives infinity and 1e-999 gives zero. A missing
    // digit may stand on one side of the point but not on both, and an exponent needs digits of
    // its own.
    const Case cases[] = {
        {"52.28", 52.28},
        {"-18.67", -18.67},
        {"+91.87", 91.87},
        {"5", 5.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E-2", 0.01},
        {"-0", -0.0},
        {"inf", inf},
        {"-Infinity", -inf},
        {"+inf", inf},
        {"1e999", inf},
        {"-1e999", -inf},
        {"1e-999", 0.0},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1e", std::nullopt},
        {"e5", std::nullopt},
        {"nan(1)", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        // The optionals are compared exactly, without a tolerance, so the reader must arrive at
        // the same double as the literal in the table.
        EXPECT_EQ(parse_double(c.in), c.out);
    }
    // NaN is unequal to itself, so it cannot be a row of the table and is checked apart.
    const auto nan = parse_double("NaN");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

}  // namespace
}  // namespace korvale::numbers
