/*
 * Checks the step from text to lookup tables: rows of ten comma-separated fields become entries
 * keyed by prefix or exact call, and a JSON list becomes names keyed by DXCC code. The columns of
 * a row make a base entry, the last field is split into tokens, and each token may override parts
 * of that base for itself; cty_parse_prefix is also tested alone for this. The built-in data is
 * then read through its loaders and held to well-known facts and lower bounds.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cty/country_table.hpp"
#include "cty/embedded.hpp"

namespace korvale::cty {
namespace {

// Seven prefixes and one exact call, marked by its =. The exact call has 8 characters, so a
// longest_prefix of 2 shows that it is left out of that measure.
constexpr std::string_view kPolandRow = "SP,Poland,269,EU,15,28,52.28,-18.67,-1.0,3Z HF SN SO SP SQ SR =SP1ZZ/LH;";

// Looks a prefix up without adding it, and copies the entry out so that its numbers can still be
// read when t was a temporary. A missing prefix gives an empty optional.
std::optional<CountryEntry> prefix_of(const CountryTable& t, std::string_view key) {
    const auto it = t.prefixes.find(key);
    if (it == t.prefixes.end()) return std::nullopt;
    return it->second;
}

// Takes the position in the table's form, not the file's: hundredths of a degree with east
// positive, so 52.28 and -18.67 are passed as 5228 and 1867.
CountryEntry entry(std::string_view continent, std::int32_t lat, std::int32_t lon, std::uint16_t dxcc, std::uint8_t cq,
                   std::uint8_t itu) {
    return CountryEntry{continent, lat, lon, dxcc, cq, itu};
}

TEST(Parsing, ColumnsOfARowBecomeTheEntryOfEachToken) {
    const CountryTable t = parse_country_table(kPolandRow);
    const CountryEntry poland = entry("EU", 5228, 1867, 269, 15, 28);
    EXPECT_EQ(prefix_of(t, "SP"), poland);
    EXPECT_EQ(prefix_of(t, "3Z"), poland);
    EXPECT_EQ(t.prefixes.size(), 7u);
    ASSERT_EQ(t.exact_calls.size(), 1u);
    EXPECT_EQ(t.exact_calls.at("SP1ZZ/LH"), poland);
    EXPECT_EQ(t.longest_prefix, 2u);

    // east is positive in the table, west in the file
    const CountryTable us = parse_country_table("K,United States,291,NA,5,8,37.60,91.87,5.0,K;");
    EXPECT_EQ(prefix_of(us, "K"), entry("NA", 3760, -9187, 291, 5, 8));
}

TEST(Parsing, LinesEndInCrLfOrLfAndTheLastNeedsNoEnd) {
    // One row for each ending: CR LF, LF and none. A CR left on the first row would hide its
    // closing semicolon, and the key would be "SP;" instead of "SP".
    const CountryTable t = parse_country_table(
        "SP,Poland,269,EU,15,28,52.28,-18.67,-1.0,SP;\r\n"
        "DL,Germany,230,EU,14,28,51.00,-10.00,-1.0,DL;\n"
        "F,France,227,EU,14,27,46.00,-2.00,-1.0,F;");
    EXPECT_EQ(prefix_of(t, "SP")->dxcc, 269);
    EXPECT_EQ(prefix_of(t, "DL")->dxcc, 230);
    EXPECT_EQ(prefix_of(t, "F")->dxcc, 227);
    // a CR goes only before an LF: here the list ends in "G;\r", so no ';' is cut off
    const CountryTable cr = parse_country_table("F,France,227,EU,14,27,46.00,-2.00,-1.0,F G;\r");
    // The lone CR still splits as white space, so it is not part of the second key.
    EXPECT_TRUE(prefix_of(cr, "F"));
    EXPECT_TRUE(prefix_of(cr, "G;"));
    EXPECT_FALSE(prefix_of(cr, "G"));
}

TEST(Parsing, LinesThatDoNotReadAddNothing) {
    // Apart from the empty one, each line is wrong in a single place, and that must drop the whole
    // row. A number that is too large may not wrap either: 256 would become ITU zone 0 in 8 bits,
    // and 70000 would become DXCC 4464 in 16.
    const std::string_view bad[] = {
        "SP,Poland,269,EU,15,28,52.28,-18.67,SP;",             // 9 fields
        "SP,Poland,269,EU,15,28,52.28,-18.67,-1.0,SP;,extra",  // 11 fields
        "SP,Poland,269,EU,X5,28,52.28,-18.67,-1.0,SP;",        // CQ zone with a letter
        "SP,Poland,269,EU,15,2a,52.28,-18.67,-1.0,SP;",        // ITU zone with a letter
        "SP,Poland,269,EU,15,256,52.28,-18.67,-1.0,SP;",       // ITU zone past 8 bits
        "SP,Poland,70000,EU,15,28,52.28,-18.67,-1.0,SP;",      // DXCC past 16 bits
        "SP,Poland, 269,EU,15,28,52.28,-18.67,-1.0,SP;",       // no spaces around numbers
        "SP,Poland,-269,EU,15,28,52.28,-18.67,-1.0,SP;",
        "",
    };
    for (std::string_view line : bad) {
        SCOPED_TRACE(std::string(line));
        const CountryTable t = parse_country_table(line);
        EXPECT_TRUE(t.prefixes.empty());
        EXPECT_TRUE(t.exact_calls.empty());
        EXPECT_EQ(t.longest_prefix, 0u);
    }
    // A plus sign does read, in the DXCC and in the zone alike, unlike the minus and the space
    // above.
    EXPECT_EQ(prefix_of(parse_country_table("SP,Poland,+269,EU,+15,28,52.28,-18.67,-1.0,SP;"), "SP")->dxcc, 269);
}

// A position that does not read counts as 0 and the row stays, whereas a bad zone or DXCC drops
// the row.
TEST(Parsing, PositionsInHundredthsRoundedAwayFromZeroWithSaturation) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::string_view lat, lon;
        std::int32_t latitude, longitude;
    };
    // The longitude is limited first and negated after. So 1e300 stops at max and becomes -max,
    // not min, while -1e300 stops at min, whose negation does not fit in 32 bits and is held at
    // max. 0.125 makes 12.5 hundredths, an exact half, and goes to 13.
    const Case cases[] = {
        {" 52.28 ", "\t-18.67", 5228, 1867},  // trimmed
        {"0.125", "-0.125", 13, 13},          // halves go away from zero
        {"-0.125", "0.125", -13, -13},
        {"north", "", 0, 0},  // what does not read is 0
        {"NaN", "nan", 0, 0},
        {"1e300", "-1e300", max, max},
        {"-1e300", "1e300", min, -max},
        {"inf", "-inf", max, max},
        {"-21474836.48", "21474836.48", min, -max},  // the lowest value, negated, stops at the top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lat) + " " + std::string(c.lon));
        // Only the two position fields vary in an otherwise good row, so an entry must come out
        // every time.
        const std::string line =
            "SP,Poland,269,EU,15,28," + std::string(c.lat) + "," + std::string(c.lon) + ",-1.0,SP;";
        const auto e = prefix_of(parse_country_table(line), "SP");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->latitude, c.latitude);
        EXPECT_EQ(e->longitude, c.longitude);
    }
}

TEST(Parsing, TokenListEndsInSemicolonsAndSplitsAtRunsOfWhiteSpace) {
    // Just a no-break space parts SQ from SR; a split at ASCII white space alone would make one
    // key of them.
    const CountryTable t = parse_country_table("SP,Poland,269,EU,15,28,0,0,-1.0,  SP \t SQ\u00A0SR   =SN0X ;;;");
    EXPECT_TRUE(prefix_of(t, "SP"));
    EXPECT_TRUE(prefix_of(t, "SQ"));
    EXPECT_TRUE(prefix_of(t, "SR"));
    // If only one semicolon were cut off the end, the ";;" left over would be a fourth prefix.
    EXPECT_EQ(t.prefixes.size(), 3u);
    EXPECT_TRUE(t.exact_calls.contains("SN0X"));
}

// Overrides go to a copy of the row's entry. RA0(19)[33] gets zones 19 and 33, but RA8 right after
// it is back at 17 and 30, and the {EU} of UA9ABC leaves R9 in AS.
TEST(Parsing, OverridesOfATokenStayWithThatToken) {
    const CountryTable t =
        parse_country_table("UA9,Asiatic Russia,15,AS,17,30,55.88,-84.08,-7.0,RA0(19)[33] RA8 =UA9ABC{EU} R9;");
    EXPECT_EQ(prefix_of(t, "RA0"), entry("AS", 5588, 8408, 15, 19, 33));
    EXPECT_EQ(prefix_of(t, "RA8"), entry("AS", 5588, 8408, 15, 17, 30));
    EXPECT_EQ(t.exact_calls.at("UA9ABC"), entry("EU", 5588, 8408, 15, 17, 30));
    EXPECT_EQ(prefix_of(t, "R9"), entry("AS", 5588, 8408, 15, 17, 30));
}

// The second row repeats SP and SP9XYZ, and both end up with 230, so the order of the rows
// matters. DL1ABCDEFG has 10 characters, but as an exact call it leaves longest_prefix at 2.
TEST(Parsing, LaterKeysWinAlsoAcrossLinesAndExactCallsDoNotCountAsPrefixes) {
    const CountryTable t = parse_country_table(
        "SP,Poland,269,EU,15,28,0,0,-1.0,SP =DL1ABCDEFG =SP9XYZ;\r\n"
        "DL,Germany,230,EU,14,28,0,0,-1.0,DL SP =SP9XYZ;\r\n");
    EXPECT_EQ(t.exact_calls.at("SP9XYZ").dxcc, 230);
    EXPECT_EQ(prefix_of(t, "SP")->dxcc, 230);
    EXPECT_EQ(t.longest_prefix, 2u);
}

TEST(ParsePrefix, OverridesAreReadOneAfterAnother) {
    // None of the overrides below uses AS, 17 or 30, so a field that still has its base value was
    // surely left alone.
    const CountryEntry base = entry("AS", 100, 200, 15, 17, 30);
    struct Case {
        std::string_view token, key;
        std::string_view continent;
        std::uint8_t cq, itu;
    };
    // The key ends at the first opener, then each closed override is applied in turn. AB(7)x(9~[5]
    // sets the CQ zone to 7, takes x as an opener and passes over "(9" up to the ~, then sets the
    // ITU zone to 5. A zone that does not read, or is past 255, leaves the base value but does not
    // spoil the token.
    const Case cases[] = {
        {"RA0(19)[33]", "RA0", "AS", 19, 33},
        {"VK4[55]", "VK4", "AS", 17, 55},
        {"XX{OC}", "XX", "OC", 17, 30},
        {"XX{}", "XX", "", 17, 30},  // an empty continent is taken as it is
        {"XX(+7)", "XX", "AS", 7, 30},
        {"XX(300)", "XX", "AS", 17, 30},  // past 8 bits
        {"XX(x)", "XX", "AS", 17, 30},
        {"XX()", "XX", "AS", 17, 30},
        {"XX(-)", "XX", "AS", 17, 30},
        {"XX(+)", "XX", "AS", 17, 30},
        {"XX[-3]", "XX", "AS", 17, 30},
        {"XX<1.0/2.0>", "XX", "AS", 17, 30},  // position overrides change nothing
        {"XX~+5.0~", "XX", "AS", 17, 30},     // nor UTC offsets
        {"XX<1/2>(5)~-3~[6]{EU}", "XX", "EU", 5, 6},
        {"AB(7", "AB", "AS", 17, 30},        // not closed: overrides stop
        {"AB(7)[8", "AB", "AS", 7, 30},      // the ones read so far stay
        {"AB(7)x(9~[5]", "AB", "AS", 7, 5},  // after a closer any character opens; it closes with ~
        {"(5)", "", "AS", 5, 30},
        {"VK4", "VK4", "AS", 17, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.token));
        const auto [key, e] = cty_parse_prefix(c.token, base);
        EXPECT_EQ(key, c.key);
        // Position and DXCC must come through as in base, since no override sets them.
        EXPECT_EQ(e, entry(c.continent, 100, 200, 15, c.cq, c.itu));
    }
}

// An empty prefix would be the start of every callsign, so (5) may not enter the table; = and =[3]
// name no call either. AB(7 does have a key, AB, but its override is not closed, so the CQ zone
// stays at the row's 15.
TEST(Parsing, TokensWithAnEmptyKeyAreSkipped) {
    const CountryTable t = parse_country_table("SP,Poland,269,EU,15,28,0,0,-1.0,(5) = =[3] AB(7;");
    EXPECT_EQ(t.prefixes.size(), 1u);
    EXPECT_EQ(prefix_of(t, "AB")->cq_zone, 15);
    EXPECT_TRUE(t.exact_calls.empty());
}

TEST(DxccNames, CodesAsTextWithoutZeroLaterEntriesWin) {
    // Code 0 is dropped, and of the two entries for 10 the later one stands. Members other than
    // code and name are passed over, as is the space after the closing bracket.
    const DxccNames names = parse_dxcc_names(R"([
        {"code":"291","name":"UNITED STATES OF AMERICA","deleted":false},
        {"code":"0","name":"None","deleted":false},
        {"code":"2","name":"ABU AIL IS.","deleted":true,"extra":[1]},
        {"code":"10","name":"FIRST"},
        {"code":"10","name":"SECOND"}
    ] )");
    const DxccNames expected{{"10", "SECOND"}, {"2", "ABU AIL IS."}, {"291", "UNITED STATES OF AMERICA"}};
    EXPECT_EQ(names, expected);
    // Keys are the codes as written and are compared as text, so a leading zero makes another key.
    EXPECT_FALSE(names.contains("0291"));
}

// A good entry does not survive an error around it: CANADA is complete in the last two texts, but
// the x after the list and the missing bracket still give an empty map. The failure shows as that
// empty map and not as an exception.
TEST(DxccNames, ATextThatDoesNotReadGivesNoNames) {
    const std::string_view bad[] = {
        "",
        "{}",
        R"([{"code":"1"}])",                // name missing
        R"([{"code":1,"name":"CANADA"}])",  // code is no string
        R"([{"code":"1","name":"CANADA"}] x)",
        R"([{"code":"1","name":"CANADA"})",
    };
    for (std::string_view text : bad) {
        SCOPED_TRACE(std::string(text));
        EXPECT_TRUE(parse_dxcc_names(text).empty());
    }
}

// The built-in data: facts that hold for every edition.
TEST(BuiltInTables, HoldTheWellKnownEntities) {
    const CountryTable& t = load_country_table();
    // Both calls must return the same object, not a fresh parse.
    EXPECT_EQ(&t, &load_country_table());
    const auto poland = prefix_of(t, "SP");
    ASSERT_TRUE(poland);
    EXPECT_EQ(poland->dxcc, 269);
    EXPECT_EQ(poland->continent, "EU");
    EXPECT_EQ(poland->cq_zone, 15);
    EXPECT_EQ(poland->itu_zone, 28);
    const auto us = prefix_of(t, "K");
    ASSERT_TRUE(us);
    EXPECT_EQ(us->dxcc, 291);
    EXPECT_EQ(us->continent, "NA");
    // Lower bounds, because the exact numbers change with the edition.
    EXPECT_GT(t.exact_calls.size(), 1000u);
    EXPECT_GE(t.longest_prefix, 4u);

    const DxccNames& names = load_dxcc_names();
    EXPECT_EQ(names.at("269"), "POLAND");
    EXPECT_EQ(names.at("230"), "FEDERAL REPUBLIC OF GERMANY");
    EXPECT_EQ(names.at("291"), "UNITED STATES OF AMERICA");
    EXPECT_EQ(names.at("1"), "CANADA");
    EXPECT_TRUE(names.contains("2"));  // deleted, still named
    EXPECT_EQ(names.at("2").find("DELETED"), std::string::npos);
    EXPECT_FALSE(names.contains("0"));
}

TEST(BuiltInTables, VersionIsTheEditionTheTableCarries) {
    const std::string_view version = country_table_version();
    // Has to end the test when it fails: the indexing and the substr calls below rely on ten
    // characters, YYYY-MM-DD.
    ASSERT_EQ(version.size(), 10u);
    EXPECT_EQ(version[4], '-');
    EXPECT_EQ(version[7], '-');
    // The edition text ends in a newline, which the version leaves out.
    EXPECT_EQ(embedded::country_table_edition(), std::string(version) + "\n");
    // The table text carries its edition as an exact call without the dashes. Joining positions
    // 0-3, 5-6 and 8-9 turns YYYY-MM-DD into =VERYYYYMMDD.
    const std::string marker = "=VER" + std::string(version.substr(0, 4)) + std::string(version.substr(5, 2)) +
                               std::string(version.substr(8, 2));
    EXPECT_NE(embedded::country_table_text().find(marker), std::string_view::npos);
}

}  // namespace
}  // namespace korvale::cty
