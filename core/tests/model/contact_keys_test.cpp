/*
 * Checks the values drawn from a contact for its grid squares and its DXCC entity. Input that does
 * not fit gives no value rather than an error, and what fits is brought to one spelling, so equal
 * places compare equal.
 */
#include "model/contact_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvale::model {
namespace {

// Field letters end at R, so RR99 is the last square and SS00 is none. J091 fails because its
// second character is a zero. Only the first four characters are judged: JO91xyz still gives JO91.
TEST(ContactKeys, AGridSquareIsTwoFieldLettersAndTwoDigitsOfAtLeastFourBytes) {
    const struct {
        const char* locator;
        std::optional<std::string> square;
    } rows[] = {{"JO91", "JO91"},       {" jo91ab ", "JO91"},   {"JO91xyz", "JO91"},
                {"RR99", "RR99"},       {"SS00", std::nullopt}, {"JO9", std::nullopt},
                {"J091", std::nullopt}, {"JOA1", std::nullopt}, {"", std::nullopt}};
    for (const auto& row : rows) EXPECT_EQ(grid_square_of(row.locator), row.square) << row.locator;
}

TEST(ContactKeys, GridSquaresComeFromTheLocatorThenEachVuccPieceOnce) {
    // The locator's square comes first, then the new ones in the order of the list. In the third
    // row the empty piece and x are skipped, JO92ab is cut to JO92, and the second KO02 is a
    // repeat.
    const struct {
        const char* grid;
        const char* vucc;  // null: no field
        std::vector<std::string> squares;
    } rows[] = {
        {"JO91AB", nullptr, {"JO91"}},
        {"JO91", "JO91,JO92", {"JO91", "JO92"}},
        {"", " ko02 ,,x,JO92ab,KO02", {"KO02", "JO92"}},
        {"SS00", "", {}},
        {"", nullptr, {}},
    };
    for (const auto& row : rows) {
        Qso q;
        q.gridsquare = row.grid;
        if (row.vucc) q.fields["VUCC_GRIDS"] = row.vucc;
        EXPECT_EQ(qso_grid_squares(q), row.squares) << row.grid;
    }
}

TEST(ContactKeys, TheEntityIsTheDxccFieldFromOneTo999) {
    // The number is written back without sign, padding or leading zeros: " +0291 " gives 291.
    const struct {
        const char* value;
        std::optional<std::string> entity;
    } rows[] = {{" +0291 ", "291"},   {"999", "999"},          {"0", std::nullopt},   {"1000", std::nullopt},
                {"-1", std::nullopt}, {"70000", std::nullopt}, {"2 91", std::nullopt}};
    for (const auto& row : rows) {
        Qso q;
        q.fields["DXCC"] = row.value;
        EXPECT_EQ(qso_dxcc(q), row.entity) << row.value;
    }
    EXPECT_EQ(qso_dxcc(Qso{}), std::nullopt);
}

}  // namespace
}  // namespace korvale::model
