// Argument records read outside a request: the stored sync preferences
// (strict text: a key given twice and trailing characters refused) and the
// base-map part of the basemap command.
#include <gtest/gtest.h>

#include <string>

#include "requests/arguments.hpp"
#include "requests/basemap_part.hpp"

namespace korvale::requests {
namespace {

// Turns a read into text that a table can compare: "ok" when it returns, the message when it
// throws Error. An exception of another type is not caught here and fails the test.
template <class F>
std::string read_outcome(F&& read) {
    try {
        read();
        return "ok";
    } catch (const Error& e) {
        return e.message();
    }
}

TEST(SyncPreferencesText, ReadsTheStoredSettingStrictly) {
    EXPECT_EQ(sync_preferences_from_text("{}"), (SyncPreferences{true, false, true, false, 300, 0}));
    // Line ends after the value are accepted; the `{} {}` row below shows that a second value is
    // not.
    EXPECT_EQ(sync_preferences_from_text("{\"version\":1,\"internet\":true}\r\n\n"),
              (SyncPreferences{true, false, true, true, 300, 1}));
    // An array fills the members in declaration order and may stop early: false goes to enabled,
    // true to start_on_launch, and lan, internet, retry_seconds and version keep the defaults that
    // `{}` gives.
    EXPECT_EQ(sync_preferences_from_text("[false,true]"), (SyncPreferences{false, true, true, false, 300, 0}));
    struct Row {
        const char* text;
        const char* outcome;
    };
    // The column counts from 1 and points at the last character of the refused token: in
    // `{"version":256}` the digits take columns 12 to 14, so the error says 14. For a refused key
    // it is the closing quote.
    const Row rows[] = {
        {R"({"lan":false,"lan":true})", "duplicate field `lan` at line 1 column 18"},
        {R"({} {})", "trailing characters at line 1 column 4"},
        {R"({"version":256})", "invalid value: integer `256`, expected u8 at line 1 column 14"},
        {R"({"retry_seconds":"300"})", "invalid type: string \"300\", expected u64 at line 1 column 22"},
        {R"({"retry_seconds":300.0})", "invalid type: floating point `300.0`, expected u64 at line 1 column 22"},
        {R"({"enabled":null})", "invalid type: null, expected a boolean at line 1 column 15"},
        {R"({"sync":true})",
         "unknown field `sync`, expected one of `enabled`, `start_on_launch`, `lan`, `internet`, `retry_seconds`, `version` at line 1 column 7"},
        {R"(null)", "invalid type: null, expected struct SyncPreferences at line 1 column 4"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(read_outcome([&] { (void)sync_preferences_from_text(r.text); }), r.outcome) << r.text;
}

TEST(SyncPreferencesText, IsWrittenCompactInDeclarationOrder) {
    const SyncPreferences p{false, true, true, false, 60, 1};
    // Members equal to their defaults, such as lan and internet here, are written too.
    EXPECT_EQ(sync_preferences_to_text(p),
              R"({"enabled":false,"start_on_launch":true,"lan":true,"internet":false,"retry_seconds":60,"version":1})");
    EXPECT_EQ(sync_preferences_from_text(sync_preferences_to_text(p)), p);
}

TEST(MapPartArgument, ReadsRangesAndGlyphs) {
    // Going through a parsed value first means that errors carry no line and column, and that a
    // repeated key keeps its last value: `kind` given as range and then glyphs reads as glyphs.
    const auto read = [](const char* text) { return json::from_value<MapPart>(json::parse_value(text)); };
    EXPECT_TRUE((read(R"({"kind":"range","offset":0,"length":16384})") == MapPart{MapRange{0, 16384}}));
    EXPECT_TRUE((read(R"({"length":1,"offset":2,"kind":"range","extra":true})") == MapPart{MapRange{2, 1}}));
    EXPECT_TRUE((read(R"({"kind":"range","kind":"glyphs","font":"Noto Sans Medium","range":"256-511"})") ==
                 MapPart{MapGlyphs{"Noto Sans Medium", "256-511"}}));
    EXPECT_TRUE((read(R"(["range",0,0])") == MapPart{MapRange{0, 0}}));
    struct Row {
        const char* text;
        const char* outcome;
    };
    // A whole number out of range is an invalid value (-1), one with a fraction an invalid type
    // (1.5). Array lengths leave out the kind name, so `["range",0]` counts as length 1.
    const Row rows[] = {
        {R"({"kind":"range","offset":0})", "missing field `length`"},
        {R"({"kind":"range","offset":-1,"length":1})", "invalid value: integer `-1`, expected u64"},
        {R"({"kind":"range","offset":1.5,"length":1})", "invalid type: floating point `1.5`, expected u64"},
        {R"({"kind":"tiles"})", "unknown variant `tiles`, expected `range` or `glyphs`"},
        {R"({"kind":5})", "invalid type: integer `5`, expected variant identifier"},
        {R"({"offset":0,"length":1})", "missing field `kind`"},
        {R"({"kind":"glyphs","font":"f","range":255})", "invalid type: integer `255`, expected a string"},
        {R"("range")", "invalid type: string \"range\", expected internally tagged enum Part"},
        {R"([])", "missing field `kind`"},
        {R"(["range",0])", "invalid length 1, expected struct variant Part::Range with 2 elements"},
        {R"(["glyphs"])", "invalid length 0, expected struct variant Part::Glyphs with 2 elements"},
        {R"(["range",0,1,2])", "invalid length 3, expected 2 elements in sequence"},
    };
    for (const auto& r : rows) EXPECT_EQ(read_outcome([&] { (void)read(r.text); }), r.outcome) << r.text;
}

}  // namespace
}  // namespace korvale::requests
