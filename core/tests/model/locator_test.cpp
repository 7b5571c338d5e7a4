/*
 * Checks three functions on grid locators: is_grid_locator judges the form, locator_center turns a
 * locator into a latitude and longitude or into nothing, and distance_km measures between two such
 * centres. The first two differ in range: ZZ99ZZ has a good form, but locator_center takes field
 * letters only up to R.
 */
#include "model/locator.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace korvale::model {
namespace {

// Read from Cabrillo logs: the form counts, not the Maidenhead ranges.
TEST(GridLocator, IsFourSixOrEightCharactersOfLetterAndDigitPairs) {
    // J090 has a zero where the second letter belongs. Lower case passes, and a space inside
    // breaks the form.
    const std::pair<const char*, bool> rows[] = {
        {"JO90", true},  {"jo90xa", true}, {"JO90XA12", true}, {"ZZ99ZZ", true},
        {"JO9", false},  {"JO90X", false}, {"JO90XA1", false}, {"JO90XA12AB", false},
        {"J090", false}, {"", false},      {"JO90 X", false},
    };
    for (const auto& [text, is] : rows) EXPECT_EQ(is_grid_locator(text), is) << text;
}

TEST(LocatorCenter, GivesTheCentreOfTheLastCellOfTwoToEightCharacters) {
    // Worked for jo91ab: J and O give 0 east and 50 north, 9 and 1 add 18 and 1, a and b add 0 and
    // 1/24, and half a cell adds 1/24 and 1/48, which makes 18.0417 east and 51.0625 north. Outer
    // spaces and tabs are ignored, inner ones are not.
    const struct {
        const char* locator;
        std::optional<LatLon> center;
    } rows[] = {
        {"JO", LatLon{55, 10}},
        {"JO91", LatLon{51.5, 19}},
        {"jo91ab", LatLon{51.0625, 18.041666666666668}},
        {"JO91AB", LatLon{51.0625, 18.041666666666668}},
        {" KO02md\t", LatLon{52.145833333333336, 21.041666666666668}},
        {"JO91AB12", LatLon{51.05208333333333, 18.0125}},
        {"AA00", LatLon{-89.5, -179}},
        {"RR99XX99", LatLon{89.997916666666669, 179.99583333333334}},
        {"", std::nullopt},
        {"J", std::nullopt},
        {"JO9", std::nullopt},
        {"JO91A", std::nullopt},
        {"JO91ABC", std::nullopt},
        {"JO91AB123", std::nullopt},
        {"SS00", std::nullopt},    // fields stop at R
        {"JO91AY", std::nullopt},  // subsquares stop at X
        {"JOA1", std::nullopt},
        {"JO91AB1X", std::nullopt},
        {"JO 91", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto got = locator_center(row.locator);
        // An assertion, because the code below reads both optionals once the first is known to
        // hold a value.
        ASSERT_EQ(got.has_value(), row.center.has_value()) << row.locator;
        if (!got) continue;
        EXPECT_NEAR(got->latitude, row.center->latitude, 1e-9) << row.locator;
        EXPECT_NEAR(got->longitude, row.center->longitude, 1e-9) << row.locator;
    }
}

TEST(LocatorDistance, KilometresOnTheGreatCircleRoundedToTheNearest) {
    // JJ00 has its centre at 0.5, 1 and AI09 at -0.5, -179, so the two are exact opposites.
    const struct {
        const char* from;
        const char* to;
        std::uint32_t km;
    } rows[] = {
        {"JO91", "JO91", 0},       {"JO91", "JO92", 111},    // one degree of latitude
        {"JO91", "JO90", 111},                               // the same, southwards
        {"JO91", "KO02", 176},                               // 176.37
        {"KO02md", "JO91ab", 240},                           // 239.63
        {"JO91ab", "KO02md", 240}, {"JO91", "FN31", 6655},   // 6654.76
        {"JO91", "JO01", 1243},                              // 1242.82
        {"AA00", "RR99", 19904},   {"JJ00", "AI09", 20015},  // antipodes: half the circumference, asin of at most 1
    };
    // The optionals are dereferenced unchecked, so a locator added to the rows must be a valid
    // one.
    for (const auto& row : rows)
        EXPECT_EQ(distance_km(*locator_center(row.from), *locator_center(row.to)), row.km) << row.from << " " << row.to;
}

}  // namespace
}  // namespace korvale::model
