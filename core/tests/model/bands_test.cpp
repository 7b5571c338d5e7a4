/*
 * Pins down the band table's order and edges, then the text rules of the helpers that work with
 * band and mode names. Those rules differ on white space: default_sideband, mode_group_of and
 * band_key trim it, as check_mode_submode does for its submode, while band_position, is_vhf_band
 * and submodes_of fold case but take a leading space as part of the name. The tests are mostly
 * rows of input and expected result run through one loop, with the input streamed into the failure
 * message so that a broken row can be told from the rest.
 */
#include "model/bands.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace korvale::model {
namespace {

// Both ends of a band belong to it, so neighbours must not share even one hertz: the comparison
// between rows is strict, while a band of a single frequency would still pass.
TEST(BandTable, RowsAreOrderedAndDisjoint) {
    EXPECT_EQ(BandTable.front().name, "2190m");
    EXPECT_EQ(BandTable.back().name, "submm");
    for (std::size_t i = 0; i < BandTable.size(); ++i) {
        EXPECT_LE(BandTable[i].low_hz, BandTable[i].high_hz) << BandTable[i].name;
        if (i > 0) {
            EXPECT_LT(BandTable[i - 1].high_hz, BandTable[i].low_hz) << BandTable[i].name;
        }
    }
}

// Edges are tried one hertz apart. 135'700 and 137'800 are both 2190m, and 135'699 and 137'801 are
// in no band. Bands may also touch without a gap: 54'000'000 is 6m and 54'000'001 is already 5m.
TEST(BandForFrequency, EdgesAndGaps) {
    const std::vector<std::pair<std::uint64_t, std::optional<std::string_view>>> cases{
        {0, std::nullopt},
        {135'699, std::nullopt},
        {135'700, "2190m"},
        {137'800, "2190m"},
        {137'801, std::nullopt},
        {2'000'001, std::nullopt},
        {3'499'999, std::nullopt},
        {14'074'000, "20m"},
        {54'000'000, "6m"},
        {54'000'001, "5m"},
        {69'900'001, std::nullopt},
        {250'000'000'000, "1mm"},
        {250'000'000'001, std::nullopt},
        {299'999'999'999, std::nullopt},
        {7'500'000'000'000, "submm"},
        {7'500'000'000'001, std::nullopt},
        {UINT64_MAX, std::nullopt},
    };
    for (const auto& [hz, band] : cases) EXPECT_EQ(band_for_frequency(hz), band) << hz;
}

// Only the mode SSB has a default sideband; CW, and even USB itself, give an empty string. The
// lower bands give LSB, with 60m as the exception: 40m is LSB but 60m is USB. A name outside the
// table, such as 11m, gives an empty string and not a guess.
TEST(DefaultSideband, ByModeAndBand) {
    struct Case {
        const char* mode;
        const char* band;
        const char* expected;
    };
    const Case cases[] = {
        {"ssb", "40M", "LSB"}, {"SSB", "160m", "LSB"},    {"SSB", "2190m", "LSB"}, {"SSB", "60m", "USB"},
        {"SSB", "30m", "USB"}, {" SSB ", " 20m ", "USB"}, {"SSB", "2m", "USB"},    {"SSB", "submm", "USB"},
        {"SSB", "11m", ""},    {"SSB", "", ""},           {"CW", "40m", ""},       {"USB", "40m", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(default_sideband(c.mode, c.band), c.expected) << c.mode << "/" << c.band;
}

// The range is copied into a vector before comparing, so the order of the submodes is checked as
// well as their names. An unknown mode, a mode without submodes and an empty name all give an
// empty range.
TEST(SubmodesOf, UpperCasesWithoutTrimming) {
    const auto olivia = submodes_of("olivia");
    EXPECT_EQ(std::vector<std::string_view>(olivia.begin(), olivia.end()),
              (std::vector<std::string_view>{"OLIVIA 4/125", "OLIVIA 8/250", "OLIVIA 16/500", "OLIVIA 32/1000"}));
    EXPECT_EQ(submodes_of("SSB").size(), 2u);
    EXPECT_TRUE(submodes_of(" SSB").empty());
    EXPECT_TRUE(submodes_of("FT8").empty());
    EXPECT_TRUE(submodes_of("").empty());
}

TEST(CheckModeSubmode, AllowedSubmodeElseSideband) {
    struct Case {
        const char* mode;
        const char* band;
        const char* submode;
        const char* expected;
    };
    // A submode is trimmed and upper-cased, then looked up among those of the mode: " q65 " under
    // MFSK gives Q65. One that the mode lacks is dropped for the default sideband, so SSB on 20m
    // with FT4 gives USB, while MFSK with FT8 gives nothing. An allowed submode beats the band's
    // default: lsb on 20m stays LSB.
    const Case cases[] = {
        {"MFSK", "20m", "ft4", "FT4"}, {"MFSK", "20m", " q65 ", "Q65"}, {"MFSK", "20m", "FT8", ""},
        {"SSB", "80m", "", "LSB"},     {"SSB", "20m", "lsb", "LSB"},    {"SSB", "20m", "FT4", "USB"},
        {"SSB", "nowhere", "", ""},    {"CW", "20m", "USB", ""},        {"digitalvoice", "2m", "dmr", "DMR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_mode_submode(c.mode, c.band, c.submode), c.expected) << c.mode << "/" << c.submode;
}

// Any mode that is not blank and not listed elsewhere counts as DATA, even "X"; only a blank one
// has no group. The last row begins with a Unicode em space. Its literal is split because C is a
// hex digit and would otherwise be read as part of the \x83 escape.
TEST(ModeGroupOf, Groups) {
    const std::vector<std::pair<std::string, std::string_view>> cases{
        {"cw", "CW"},
        {" Cw ", "CW"},
        {"usb", "PHONE"},
        {"AM", "PHONE"},
        {"DigitalVoice", "PHONE"},
        {"c4fm", "PHONE"},
        {"sstv", "IMAGE"},
        {"FAX", "IMAGE"},
        {"FT8", "DATA"},
        {"RTTY", "DATA"},
        {"X", "DATA"},
        {"OTHER", "DATA"},
        {"", ""},
        {"   ", ""},
        {"\xe2\x80\x83"
         "CW",
         "CW"},
    };
    for (const auto& [mode, group] : cases) EXPECT_EQ(mode_group_of(mode), group) << "'" << mode << "'";
}

// The three forms of the band key agree: a view, a text, and the bytes
// written into a buffer; same_band is equality of the keys.
TEST(BandKey, TrimmedLowerCaseInEveryForm) {
    const std::pair<std::string, std::string> cases[] = {
        {"20m", "20m"},       {"20M", "20m"},     {" 20m", "20m"},        {"20m ", "20m"},
        {"\t70CM\n", "70cm"}, {"2m\u00A0", "2m"}, {"\u20036M", "6m"},     {" 20 M ", "20 m"},
        {"  ", ""},           {"", ""},           {"\u00C9M", "\u00C9m"},
    };
    for (const auto& [name, key] : cases) {
        std::string scratch;
        EXPECT_EQ(band_key(name, scratch), key) << name;
        EXPECT_EQ(band_key(name), key) << name;
        // The key is written into a buffer of the name's own size and the returned pointer marks
        // its end. For " 20m" that is four bytes cut down to three.
        std::string written(name.size(), '\0');
        written.resize(static_cast<std::size_t>(copy_band_key(name, written.data()) - written.data()));
        EXPECT_EQ(written, key) << name;
        EXPECT_TRUE(same_band(name, key)) << name;
        // Guards against a comparison that stops at the end of the shorter key.
        EXPECT_FALSE(same_band(name, key + "x")) << name;
    }
    // Already a key: the view is of the name itself, nothing is copied.
    const std::string stored = " 20m ";
    std::string scratch;
    // The view starts one byte into the name, past the space, so it is valid only as long as the
    // name is.
    EXPECT_EQ(band_key(stored, scratch).data(), stored.data() + 1);
    EXPECT_TRUE(scratch.empty());
}

TEST(BandPosition, TableOrderIgnoringAsciiCaseWithUnknownNamesLast) {
    EXPECT_EQ(band_position("2190M"), 0u);
    EXPECT_EQ(band_position("submm"), BandTable.size() - 1);
    EXPECT_EQ(band_position("11m"), BandTable.size());
    // No trimming here, unlike band_key: a caller holding raw text gets the position of an unknown
    // name.
    EXPECT_EQ(band_position(" 20m"), BandTable.size());
    // Unknown names share one position, so neither of 11m and aa is less by position alone, and
    // the text decides. It decides by bytes as stored: 20M comes before 20m although both are the
    // same band. Equal names are never less than each other, which sorting relies on.
    const struct {
        const char* a;
        const char* b;
        bool less, then_text_less;
    } rows[] = {
        {"160m", "10m", true, true},  {"10m", "160m", false, false}, {"2m", "70CM", true, true},
        {"submm", "11m", true, true}, {"11m", "aa", false, true},    {"aa", "11m", false, false},
        {"20M", "20m", false, true},  {"20m", "20M", false, false},  {"x", "xy", false, true},
        {"20m", "20m", false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(band_position_less(row.a, row.b), row.less) << row.a << " " << row.b;
        EXPECT_EQ(band_position_then_text_less(row.a, row.b), row.then_text_less) << row.a << " " << row.b;
    }
}

// Unknown names sit after submm in band_position, so a bare test for a position at or past 6m
// would accept 11m and the empty name. The false rows hold that off.
TEST(BandPosition, VhfBandsStartAtSixMetres) {
    for (const char* band : {"6m", "6M", "5m", "2m", "70cm", "submm"}) EXPECT_TRUE(is_vhf_band(band)) << band;
    for (const char* band : {"8m", "10m", "160m", "11m", "", " 6m"}) EXPECT_FALSE(is_vhf_band(band)) << band;
}

}  // namespace
}  // namespace korvale::model
