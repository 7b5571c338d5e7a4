/*
 * Checks the text written for a spot list and the reading of the sources asked for. Writing is
 * compared byte for byte, so the order of members counts. Reading turns a JSON value into
 * SpotProgram values or throws an error whose exact text is compared.
 */
#include "spotting/spot_list.hpp"

#include <gtest/gtest.h>

#include "support/error_of.hpp"

namespace korvale::spotting {
namespace {

using testing_support::error_of;

TEST(SpotList, WrittenInFieldOrderWithNothingLeftOut) {
    SpotList list;
    // Empty lists and a zero time are written out too.
    EXPECT_EQ(spot_list_json(list), R"({"spots":[],"failed":[],"at":0})");
    list.spots.push_back(
        {"SP9XYZ", 14'062'000, "20m", "", 1777636800, {{"POTA", "SP-0123", "Babia \"Góra\""}}, "", "a\nb"});
    list.failed.push_back({"WWFF", "the service answered 500 Internal Server Error"});
    list.at = 1777636900;
    EXPECT_EQ(
        spot_list_json(list),
        R"({"spots":[{"call":"SP9XYZ","frequency_hz":14062000,"band":"20m","mode":"","at":1777636800,)"
        R"("references":[{"program":"POTA","code":"SP-0123","name":"Babia \"Góra\""}],"place":"","comment":"a\nb"}],)"
        R"("failed":[{"source":"WWFF","error":"the service answered 500 Internal Server Error"}],"at":1777636900})");
}

TEST(SpotList, SourcesKeepOrderAndRepeats) {
    // A source may be a bare name or a map with that name as its one key and null as value; both
    // read the same.
    EXPECT_EQ(spot_programs_from_value(json::parse_value(R"(["wwff","pota","pota",{"wwff":null}])")),
              (std::vector<SpotProgram>{SpotProgram::wwff, SpotProgram::pota, SpotProgram::pota, SpotProgram::wwff}));
    EXPECT_TRUE(spot_programs_from_value(json::parse_value("[]")).empty());
    EXPECT_EQ(spot_program_label(SpotProgram::pota), "POTA");
    EXPECT_EQ(spot_program_label(SpotProgram::wwff), "WWFF");
}

TEST(SpotList, SourcesRefused) {
    // Names must match in lower case, so the label "POTA" is refused as input. One bad entry
    // refuses the whole list, as ["pota","sota"] shows.
    const std::pair<const char*, const char*> cases[] = {
        {R"("pota")", "invalid type: string \"pota\", expected a sequence"},
        {"null", "invalid type: null, expected a sequence"},
        {R"(["POTA"])", "unknown variant `POTA`, expected `pota` or `wwff`"},
        {R"(["pota","sota"])", "unknown variant `sota`, expected `pota` or `wwff`"},
        {R"([{}])", "invalid value: map, expected map with a single key"},
        {R"([{"pota":null,"wwff":null}])", "invalid value: map, expected map with a single key"},
        {R"([1])", "invalid type: integer `1`, expected string or map"},
    };
    for (const auto& [value, message] : cases)
        EXPECT_EQ(error_of([&] { spot_programs_from_value(json::parse_value(value)); }), message) << value;
}

}  // namespace
}  // namespace korvale::spotting
