/*
 * Fixes the JSON form of the operating record: which default values are written, which are left
 * out, and how strictly text is read back. Absent keys read as their defaults, so leaving them out
 * loses nothing, while unknown keys are refused. The column in an error is that of the last
 * character of the offending token.
 */
#include "model/operating_json.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace korvale::model {
namespace {

// Gives "ok" when the text is accepted. The record read is thrown away, so values need checks of
// their own.
std::string error_of(const std::string& text) {
    return testing::error_of([&] { json::from_text<Operating>(text); });
}

TEST(OperatingJson, DefaultRecordAndOmissions) {
    const Operating empty = json::from_text<Operating>("{}");
    EXPECT_EQ(empty, Operating{});
    std::string out;
    json::write_compact(out, empty);
    EXPECT_EQ(out, R"({"station_callsign":"","operator":"","my_gridsquare":"","band":"","mode":"","submode":"",)"
                   R"("frequency_hz":null,"references":[],"contest_id":"","serial":0,"tx_pwr":"","my_rig":"",)"
                   R"("my_antenna":"","my_city":""})");
    Operating custom;
    custom.rig_custom = true;
    out.clear();
    json::write_compact(out, custom);
    EXPECT_NE(out.find(R"("my_city":"","rig_custom":true})"), std::string::npos) << out;

    Operating full;
    // Zero must stay distinct from an unset frequency, which is written as null.
    full.frequency_hz = 0;
    full.serial = 4294967295u;
    full.my_name = "Jan";
    full.icon = "park";
    full.equipment = {RadioEquipment{"IC-7300", "100", {Antenna{"Dipole", {"20m"}}, Antenna{"Vertical", {}}}}};
    full.antenna_manual = true;
    full.references = {{"POTA", "SP-0001", Side::local}};
    out.clear();
    json::write_compact(out, full);
    // Vertical writes its empty bands as [], though an empty equipment list is left out of the
    // record.
    EXPECT_NE(
        out.find(
            R"("equipment":[{"name":"IC-7300","power":"100","antennas":[{"name":"Dipole","bands":["20m"]},{"name":"Vertical","bands":[]}]}])"),
        std::string::npos)
        << out;
    // The record goes through compact text, canonical text and a buffered value. Comparing whole
    // records exposes a set field that one path drops.
    EXPECT_EQ(json::from_text<Operating>(out), full);
    EXPECT_EQ(json::from_text<Operating>(json::to_canonical(full)), full);
    EXPECT_EQ(json::from_buffered<Operating>(json::to_value(full)), full);
    // Canonical text is ordered by key, so antenna_manual leads where compact text starts with
    // station_callsign.
    EXPECT_TRUE(json::to_canonical(full).starts_with(R"({"antenna_manual":true,"band":"",)"));
}

// 4294967295 is the largest serial that fits, and 7.0 is refused although it is whole. A second
// frequency_hz is a duplicate even when the first was null, so presence is tracked apart from the
// value.
TEST(OperatingJson, ReadingRules) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"serial":4294967295})", "ok"},
        {R"({"serial":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 20"},
        {R"({"serial":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 12"},
        {R"({"serial":7.0})", "invalid type: floating point `7.0`, expected u32 at line 1 column 13"},
        {R"({"tx_pwr":100})", "invalid type: integer `100`, expected a string at line 1 column 13"},
        {R"({"my_name":null})", "invalid type: null, expected a string at line 1 column 15"},
        {R"({"antenna_manual":null})", "invalid type: null, expected a boolean at line 1 column 22"},
        {R"({"frequency_hz":null,"frequency_hz":null})", "duplicate field `frequency_hz` at line 1 column 35"},
        {R"({"equipment":[{"name":"A","Power":"1"}]})",
         "unknown field `Power`, expected one of `name`, `power`, `antennas` at line 1 column 33"},
        {R"({"equipment":[{"antennas":[{"bands":[null]}]}]})",
         "invalid type: null, expected a string at line 1 column 41"},
        {R"({"equipment":[{"antennas":[{"band":[]}]}]})",
         "unknown field `band`, expected `name` or `bands` at line 1 column 34"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(error_of(input), expected) << input;
    EXPECT_EQ(json::from_text<Operating>(R"({"frequency_hz":0})").frequency_hz, 0u);
    // The first 56 characters end right after the first expected key, which saves spelling out the
    // whole list.
    EXPECT_EQ(error_of(R"({"Band":"20m"})").substr(0, 56), "unknown field `Band`, expected one of `station_callsign`");
}

}  // namespace
}  // namespace korvale::model
