/*
 * Checks how bodies from POTA and WWFF become SpotRow values. Two tests read whole fixtures; the
 * others take a single spot, a frequency, a member's text or a broken body. Two kinds of failure
 * are kept apart: a spot that cannot be used is left out of the list, while a body that is no JSON
 * array fails the whole read with an error naming the source. The current time is passed in, so
 * ages do not depend on the clock.
 */
#include "spotting/spot_readers.hpp"


#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fixtures.hpp"

#include "support/error_of.hpp"

namespace korvale::spotting {
namespace {

using testing_support::error_of;
using testing_support::full_error_of;


// Takes text for the reader, which wants bytes, and fixes the current time unless a test gives
// another.
std::vector<SpotRow> pota(std::string_view body, std::int64_t now = kFixtureNow) {
    return read_pota_spot_list(as_bytes(body), now);
}
std::vector<SpotRow> wwff(std::string_view body, std::int64_t now = kFixtureNow) {
    return read_wwff_spot_list(as_bytes(body), now);
}

TEST(SpotReaders, PotaFixtureKeepsWhatCanBeWorkedNow) {
    const auto rows = pota(spot_fixture("pota_activator.json"));
    // Rows are compared whole and in order, so a fixture spot that should have been dropped shows
    // up as an extra row. Times are written relative to kFixtureNow, which makes each age plain.
    const std::vector<SpotRow> expected = {
        {"SP9XYZ",
         14'062'000,
         "20m",
         "CW",
         kFixtureNow - 1800,
         {{"POTA", "SP-0123", "Babia Góra National Park"}},
         "PL-MA",
         "tnx 599"},
        // The reverse beacon's comment is dropped; a fraction of a second reads.
        {"SP9ABC", 7'032'500, "40m", "CW", kFixtureNow - 30, {}, "PL-SL", ""},
        // expire 1.5 is no integer, and QRTX is not QRT.
        {"SP2FRC",
         21'285'000,
         "15m",
         "USB",
         kFixtureNow - 900,
         {{"POTA", "SP-0004", "Wolin"}},
         "",
         "QRTX is no word we know"},
        // Exactly an hour old; null members read as empty, a number as its text.
        {"SP4EDG", 3'560'000, "80m", "", kFixtureNow - 3600, {{"POTA", "SP-0011", ""}}, "7", ""},
    };
    EXPECT_EQ(rows, expected);
}

TEST(SpotReaders, WwffFixtureKeepsWhatCanBeWorkedNow) {
    const auto rows = wwff(spot_fixture("wwff_spots.json"));
    // The place is empty in each of these rows. The last one lies 200 s ahead of now and is kept:
    // only old spots are dropped for their time.
    const std::vector<SpotRow> expected = {
        {"SP9XYZ",
         14'062'500,
         "20m",
         "CW",
         kFixtureNow - 600,
         {{"WWFF", "SPFF-0001", "Babiogórski Park Narodowy"}},
         "",
         ""},
        // A string, a fraction or a number past the signed range is no spot time.
        {"ON4RBN", 10'118'200, "30m", "CW", kFixtureNow - 300, {{"WWFF", "ONFF-0100", ""}}, "", ""},
        {"EA1FUT", 18'130'000, "17m", "", kFixtureNow + 200, {}, "", "from the future"},
    };
    EXPECT_EQ(rows, expected);
}

TEST(SpotReaders, OneSpotAcceptedOrDropped) {
    struct Case {
        const char* what;
        const char* spot;  // one POTA object; the base spot is kept
        bool kept;
    };
    // Now is 12:00:00, so 10:59:59 is 3601 s old and one second too late, while 13:00:00 is kept.
    // The time has to be text with a "T", without a zone and with digits after any fraction point.
    // QRT counts in any case but only as a whole word: "-qrt-" and "Qrt." drop the spot, "QRTX"
    // does not.
    const Case cases[] = {
        {"base", R"({"activator":"sp9xyz","frequency":14062,"spotTime":"2026-05-01T11:30:00"})", true},
        {"frequency as text", R"({"activator":"A1B","frequency":" 14062 ","spotTime":"2026-05-01T11:30:00"})", true},
        {"zero frequency", R"({"activator":"A1B","frequency":"0","spotTime":"2026-05-01T11:30:00"})", false},
        {"negative frequency", R"({"activator":"A1B","frequency":-14062,"spotTime":"2026-05-01T11:30:00"})", false},
        {"empty frequency", R"({"activator":"A1B","frequency":"","spotTime":"2026-05-01T11:30:00"})", false},
        {"infinite frequency", R"({"activator":"A1B","frequency":"inf","spotTime":"2026-05-01T11:30:00"})", false},
        {"no frequency", R"({"activator":"A1B","spotTime":"2026-05-01T11:30:00"})", false},
        {"3601 s old", R"({"activator":"A1B","frequency":14062,"spotTime":"2026-05-01T10:59:59"})", false},
        {"later than now", R"({"activator":"A1B","frequency":14062,"spotTime":"2026-05-01T13:00:00"})", true},
        {"zone designator", R"({"activator":"A1B","frequency":14062,"spotTime":"2026-05-01T11:30:00Z"})", false},
        {"space for T", R"({"activator":"A1B","frequency":14062,"spotTime":"2026-05-01 11:30:00"})", false},
        {"no such day", R"({"activator":"A1B","frequency":14062,"spotTime":"2026-02-30T11:30:00"})", false},
        {"bare fraction point", R"({"activator":"A1B","frequency":14062,"spotTime":"2026-05-01T11:30:00."})", false},
        {"time as number", R"({"activator":"A1B","frequency":14062,"spotTime":1777635000})", false},
        {"no activator", R"({"frequency":14062,"spotTime":"2026-05-01T11:30:00"})", false},
        {"blank activator", R"({"activator":"  ","frequency":14062,"spotTime":"2026-05-01T11:30:00"})", false},
        {"QRT alone", R"({"activator":"A1B","frequency":14062,"spotTime":"2026-05-01T11:30:00","comments":"QRT"})",
         false},
        {"qrt before words",
         R"({"activator":"A1B","frequency":14062,"spotTime":"2026-05-01T11:30:00","comments":"qrt now, 73"})", false},
        {"Qrt with full stop",
         R"({"activator":"A1B","frequency":14062,"spotTime":"2026-05-01T11:30:00","comments":"tnx all Qrt."})", false},
        {"QRT between signs",
         R"({"activator":"A1B","frequency":14062,"spotTime":"2026-05-01T11:30:00","comments":"-qrt-"})", false},
        {"QRTX", R"({"activator":"A1B","frequency":14062,"spotTime":"2026-05-01T11:30:00","comments":"QRTX"})", true},
        {"QRV", R"({"activator":"A1B","frequency":14062,"spotTime":"2026-05-01T11:30:00","comments":"QRV 20m"})", true},
    };
    for (const auto& c : cases) {
        // An unusable spot gives an empty optional and no exception, which lets one bad entry be
        // skipped without losing the rest.
        const auto row = read_pota_spot(json::parse_value(c.spot), kFixtureNow);
        EXPECT_EQ(row.has_value(), c.kept) << c.what;
    }
}

TEST(SpotReaders, FrequencyInHertz) {
    // The text is in kilohertz: 7032.5 gives 7'032'500 Hz. 14074.0005 kHz is 14'074'000.5 Hz and
    // rounds up to 14'074'001. A number too large for the type is held at its maximum, but a value
    // that is not above zero or not a number gives nothing. A decimal comma is refused, not read
    // as a separator.
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"14062", 14'062'000},   {"7032.5", 7'032'500}, {"14074.0005", 14'074'001},  // half away from zero
        {"+3.5", 3'500},         {"1e30", UINT64_MAX},                               // saturates
        {"0", std::nullopt},     {"-7", std::nullopt},  {"nan", std::nullopt},
        {"7,032", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, hz] : cases) EXPECT_EQ(spot_frequency_hz(text), hz) << text;
}

TEST(SpotReaders, MemberAsText) {
    // Numbers come back as text, so a service may send a member as 14074 or "14074" with the same
    // result. A bool, an object, null and a missing member all give an empty text.
    const auto v = json::parse_value(R"({"s":"  x y ","i":14074,"n":-3,"f":14074.5,"b":true,"o":{},"z":null})");
    const std::pair<const char*, const char*> cases[] = {{"s", "x y"}, {"i", "14074"}, {"n", "-3"}, {"f", "14074.5"},
                                                         {"b", ""},    {"o", ""},      {"z", ""},   {"missing", ""}};
    for (const auto& [member, text] : cases) EXPECT_EQ(json_member_text(v, member), text) << member;
    // An array has no members by name, so "0" is not taken as an index.
    EXPECT_EQ(json_member_text(json::parse_value("[1]"), "0"), "");
}

TEST(SpotReaders, UpperCaseIsFullUnicode) {
    const auto row =
        read_pota_spot(json::parse_value(R"({"activator":"sp9xyz","frequency":14062,"spotTime":"2026-05-01T11:30:00",
                                             "reference":"sp-0123","name":"straße","mode":"ß"})"),
                       kFixtureNow);
    // An empty optional must not be read, so the test ends here if the spot was dropped.
    ASSERT_TRUE(row);
    // One ß becomes two letters. Mode and reference code are upper-cased, while the park's name
    // stays as it was sent.
    EXPECT_EQ(row->mode, "SS");
    EXPECT_EQ(row->references, (std::vector<SpotReference>{{"POTA", "SP-0123", "straße"}}));
}

TEST(SpotReaders, BodiesThatAreNoArrayFailTheList) {
    // The causes give a line and a column. The open object ends after 19 characters, and in "[]
    // []" the second array starts at column 4: text after a complete array fails the body too.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"spots":[]})", "invalid type: map, expected a sequence at line 1 column 0"},
        {"[{\"activator\":\"A1B\"", "EOF while parsing an object at line 1 column 19"},
        {"<html><body>Bad gateway</body></html>", "expected value at line 1 column 1"},
        {"[] []", "trailing characters at line 1 column 4"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& [body, cause] : cases) {
        // error_of gives the outer message alone, which is the source's label; full_error_of adds
        // the cause after a colon.
        EXPECT_EQ(error_of([&] { pota(body); }), "POTA") << body;
        EXPECT_EQ(error_of([&] { wwff(body); }), "WWFF") << body;
        EXPECT_EQ(full_error_of([&] { pota(body); }), std::string("POTA: ") + cause) << body;
    }
    EXPECT_TRUE(pota("[]").empty());
    EXPECT_TRUE(wwff(" [ ] \n").empty());
    // Entries that are no object, or an object without members, are passed over one by one; the
    // array around them is still a good body.
    EXPECT_TRUE(pota(R"([1,"x",null,[],{}])").empty());
}

}  // namespace
}  // namespace korvale::spotting
