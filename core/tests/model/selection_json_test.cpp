/*
 * Checks how export and QSL selections are read from JSON and written back. The case tables pair a
 * JSON text with the selection or the error text it must give, and a loop runs each table through
 * the reader. Export selections have two readers, one for stored text and one for a parsed value:
 * both must build the same selection from good input, while their error texts differ. The writer
 * tests then feed the written forms back into a reader and compare the result with the start
 * value.
 */
#include "model/selection_json.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "json/json.hpp"

namespace korvale::model {
namespace {

using testing::error_of;

// The good table gives this id in upper case and expects an equal value, while the writers must
// give it back in lower case. The text has to be one that parse_uuid accepts, because the result
// is dereferenced at once.
const Uuid kSelectedId = *parse_uuid("f81d4fae-7dec-11d0-a765-00a0c91e6bf6");

// Leaves the other members at their defaults. std::nullopt is what an absent or null list reads
// as, an empty vector is what [] reads as, and the tests need the two to compare unequal.
ExportSelection with_ids(std::optional<std::vector<Uuid>> ids) {
    ExportSelection s;
    s.qso_ids = std::move(ids);
    return s;
}

// The same reading from stored text and from a request's parsed value; the
// text reader adds the position.
TEST(ExportSelection, ReadsFromTextAndValue) {
    // Expected from the array form, which matches members by position: a single element lands in
    // station_callsign and the rest keep their defaults.
    ExportSelection callsign;
    callsign.station_callsign = "SP5ABC";
    // Its JSON lists the keys in another order than the writer does, so key order must not matter.
    // The empty string in activity_ids has to survive; a reader that dropped blank entries would
    // fail here.
    ExportSelection full;
    full.station_callsign = "sp5abc";  // nothing is upper-cased or trimmed
    full.activity_ids = {"a", ""};
    full.qso_ids = std::vector<Uuid>{kSelectedId};
    full.filter.confirmed_only = true;
    full.filter.bands = {"20m"};
    full.filter.end_utc = "2024-01-01T00:00:00Z";
    full.filter.dxcc = {230};
    full.filter.credit = {Channel::lotw, Channel::qsl_file};
    const struct {
        const char* json;
        ExportSelection expected;
    } good[] = {
        {"{}", {}},
        {"[]", {}},
        {R"({"qso_ids":null})", {}},
        {R"({"qso_ids":[]})", with_ids(std::vector<Uuid>{})},
        {R"({"filter":{}})", {}},
        {R"({"filter":[false,[],[],null,null]})", {}},
        {R"(["SP5ABC"])", callsign},
        {R"({"qso_ids":["F81D4FAE-7DEC-11D0-A765-00A0C91E6BF6"],"station_callsign":"sp5abc","activity_ids":["a",""],
            "filter":{"credit":["lotw","qsl_file"],"dxcc":[230],"end_utc":"2024-01-01T00:00:00Z","bands":["20m"],
            "confirmed_only":true}})",
         full},
    };
    // The cast picks the reader for stored text; the other call gets a value already built by
    // parse_value. The rows have no names, so the JSON itself is added to a failure message.
    for (const auto& c : good) {
        EXPECT_EQ(read_export_selection(std::string_view(c.json)), c.expected) << c.json;
        EXPECT_EQ(read_export_selection(json::parse_value(c.json)), c.expected) << c.json;
    }
    // Looks at the member directly, so that the difference between a missing and an empty list
    // does not rest on the equality of whole selections alone.
    EXPECT_EQ(read_export_selection(std::string_view("{}")).qso_ids, std::nullopt);
    EXPECT_EQ(read_export_selection(std::string_view(R"({"qso_ids":[]})")).qso_ids, std::vector<Uuid>{});
}

TEST(ExportSelection, Refusals) {
    // Unknown-field errors list the names in this order, which is also that of the array form and
    // of the compact writer.
    const std::string keys = "`station_callsign`, `activity_ids`, `qso_ids`, `filter`";
    // For a wrong type the column is that of the refused token's last character: in
    // {"filter":null} the word null fills columns 11 to 14, so the text says 14. An unknown key is
    // refused at its closing quote, before its value is read. For "filter":[] the 3 is not the
    // array's length but the zero-based position of start_utc, the first element without a
    // default.
    const struct {
        const char* json;
        std::string text;   // from stored text
        std::string value;  // from a parsed value
    } bad[] = {
        {"null", "invalid type: null, expected struct Selection at line 1 column 4",
         "invalid type: null, expected struct Selection"},
        {R"("x")", R"(invalid type: string "x", expected struct Selection at line 1 column 3)",
         R"(invalid type: string "x", expected struct Selection)"},
        {R"({"filter":null})", "invalid type: null, expected struct Filter at line 1 column 14",
         "invalid type: null, expected struct Filter"},
        {R"({"Filter":{}})", "unknown field `Filter`, expected one of " + keys + " at line 1 column 9",
         "unknown field `Filter`, expected one of " + keys},
        {R"({"QSO_IDS":[]})", "unknown field `QSO_IDS`, expected one of " + keys + " at line 1 column 10",
         "unknown field `QSO_IDS`, expected one of " + keys},
        {R"({"station_callsign":null})", "invalid type: null, expected a string at line 1 column 24",
         "invalid type: null, expected a string"},
        {R"({"activity_ids":null})", "invalid type: null, expected a sequence at line 1 column 20",
         "invalid type: null, expected a sequence"},
        {R"({"activity_ids":[null]})", "invalid type: null, expected a string at line 1 column 21",
         "invalid type: null, expected a string"},
        {R"({"qso_ids":"x"})", R"(invalid type: string "x", expected a sequence at line 1 column 14)",
         R"(invalid type: string "x", expected a sequence)"},
        {R"({"qso_ids":[1]})", "invalid type: integer `1`, expected a formatted UUID string at line 1 column 13",
         "invalid type: integer `1`, expected a formatted UUID string"},
        {R"({"filter":{"credit":["fax"]}})",
         "unknown variant `fax`, expected one of `card`, `lotw`, `eqsl`, `qrz`, `qsl_file` at line 1 column 26",
         "unknown variant `fax`, expected one of `card`, `lotw`, `eqsl`, `qrz`, `qsl_file`"},
        // The filter's array form must reach both times.
        {R"({"filter":[]})", "invalid length 3, expected struct Filter with 7 elements at line 1 column 12",
         "invalid length 3, expected struct Filter with 7 elements"},
        {R"(["a",[],null,{},1])", "trailing characters at line 1 column 17",
         "invalid length 5, expected 4 elements in sequence"},
    };
    for (const auto& c : bad) {
        EXPECT_EQ(error_of([&] { read_export_selection(std::string_view(c.json)); }), c.text) << c.json;
        EXPECT_EQ(error_of([&] { read_export_selection(json::parse_value(c.json)); }), c.value) << c.json;
    }
    // a repeated key: refused in stored text; a request kept the later value
    const char* twice = R"({"station_callsign":"a","station_callsign":"b"})";
    // The second key ends at column 42, so the repeat is refused before "b" is read. A parsed
    // value holds one entry per key, so its reader has no repeat to see.
    EXPECT_EQ(error_of([&] { read_export_selection(std::string_view(twice)); }),
              "duplicate field `station_callsign` at line 1 column 42");
    EXPECT_EQ(read_export_selection(json::parse_value(twice)).station_callsign, "b");
    EXPECT_TRUE(error_of([&] {
                    read_export_selection(std::string_view(R"({"qso_ids":["nope"]})"));
                }).starts_with("UUID parsing failed: "));
}

// The compact and pretty forms start with station_callsign and end with filter, the value form
// sorts keys by name. In the filter, confirmed_only, dxcc and credit are left out at their
// defaults, whereas bands, modes and both times are written even when empty or null.
TEST(ExportSelection, WritesEveryMemberInEachForm) {
    const std::string empty_filter = R"({"bands":[],"modes":[],"start_utc":null,"end_utc":null})";
    EXPECT_EQ(export_selection_to_compact({}),
              R"({"station_callsign":"","activity_ids":[],"qso_ids":null,"filter":)" + empty_filter + "}");
    EXPECT_EQ(
        json::write_compact(export_selection_to_value({})),
        R"({"activity_ids":[],"filter":{"bands":[],"end_utc":null,"modes":[],"start_utc":null},"qso_ids":null,"station_callsign":""})");
    // A filled list takes one line per item, with two spaces of indent per level, but an empty
    // list stays [] on its line.
    EXPECT_EQ(export_selection_to_pretty(with_ids(std::vector<Uuid>{kSelectedId})),
              "{\n  \"station_callsign\": \"\",\n  \"activity_ids\": [],\n  \"qso_ids\": [\n"
              "    \"f81d4fae-7dec-11d0-a765-00a0c91e6bf6\"\n  ],\n  \"filter\": {\n    \"bands\": [],\n"
              "    \"modes\": [],\n    \"start_utc\": null,\n    \"end_utc\": null\n  }\n}");
    // Sets the filter members that the default form leaves out, so they must appear in their
    // places: confirmed_only ahead of bands, dxcc and credit after the times.
    ExportSelection full = with_ids(std::vector<Uuid>{});
    full.filter.confirmed_only = true;
    full.filter.dxcc = {1};
    full.filter.credit = {Channel::card};
    EXPECT_EQ(
        export_selection_to_compact(full),
        R"({"station_callsign":"","activity_ids":[],"qso_ids":[],"filter":{"confirmed_only":true,"bands":[],"modes":[],"start_utc":null,"end_utc":null,"dxcc":[1],"credit":["card"]}})");
    // absent and empty id lists stay apart through every form
    for (const ExportSelection& s : {ExportSelection{}, with_ids(std::vector<Uuid>{}), full}) {
        // Members left out by the writer must come back too, which works only while the reader
        // fills in the same defaults.
        EXPECT_EQ(read_export_selection(std::string_view(export_selection_to_compact(s))), s);
        EXPECT_EQ(read_export_selection(std::string_view(export_selection_to_pretty(s))), s);
        EXPECT_EQ(read_export_selection(export_selection_to_value(s)), s);
    }
}

// Unlike an export selection, this one needs all three members, as keys or as array elements in
// the order digest, qso, expected_heads. The first missing key in that order is named: {}
// complains of digest, {"digest":"d"} of qso.
TEST(QslSelection, ReadsAndRefuses) {
    const QslSelection expected{"d", kSelectedId, {"h1", "h2"}};
    for (const char* json :
         {R"({"expected_heads":["h1","h2"],"digest":"d","qso":"f81d4fae-7dec-11d0-a765-00a0c91e6bf6"})",
          R"(["d","f81d4fae-7dec-11d0-a765-00a0c91e6bf6",["h1","h2"]])"})
        EXPECT_EQ(read_qsl_selection(json::parse_value(json)), expected) << json;
    // Short and long arrays get different texts: two elements are measured against the struct,
    // four against the sequence. A null is refused by its type and not reported as a missing
    // field.
    const struct {
        const char* json;
        const char* error;
    } bad[] = {
        {"3", "invalid type: integer `3`, expected struct Selection"},
        {R"({"digest":"d"})", "missing field `qso`"},
        {R"({})", "missing field `digest`"},
        {R"({"digest":"d","qso":null,"expected_heads":[]})", "invalid type: null, expected a formatted UUID string"},
        {R"({"expected_heads":null,"digest":"d","qso":"f81d4fae-7dec-11d0-a765-00a0c91e6bf6"})",
         "invalid type: null, expected a sequence"},
        {R"({"digest":null,"qso":"f81d4fae-7dec-11d0-a765-00a0c91e6bf6","expected_heads":[]})",
         "invalid type: null, expected a string"},
        {R"({"x":1})", "unknown field `x`, expected one of `digest`, `qso`, `expected_heads`"},
        {"[]", "invalid length 0, expected struct Selection with 3 elements"},
        {R"(["d","f81d4fae-7dec-11d0-a765-00a0c91e6bf6"])",
         "invalid length 2, expected struct Selection with 3 elements"},
        {R"(["d","f81d4fae-7dec-11d0-a765-00a0c91e6bf6",[],1])", "invalid length 4, expected 3 elements in sequence"},
    };
    for (const auto& c : bad)
        EXPECT_EQ(error_of([&] { read_qsl_selection(json::parse_value(c.json)); }), c.error) << c.json;
    EXPECT_TRUE(error_of([&] {
                    read_qsl_selection(json::parse_value(R"(["d","1234",[]])"));
                }).starts_with("UUID parsing failed: "));
}

TEST(QslSelection, TheSelectedList) {
    EXPECT_TRUE(read_qsl_selections(json::parse_value("[]")).empty());
    // Both entries name the same qso and are still kept apart; nothing is merged or sorted.
    const auto two = read_qsl_selections(json::parse_value(
        R"([["b","f81d4fae-7dec-11d0-a765-00a0c91e6bf6",[]],["a","f81d4fae-7dec-11d0-a765-00a0c91e6bf6",["h"]]])"));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].digest, "b");  // order kept
    EXPECT_EQ(two[1].expected_heads, std::vector<std::string>{"h"});
    EXPECT_EQ(error_of([] { read_qsl_selections(json::parse_value("{}")); }), "invalid type: map, expected a sequence");
    EXPECT_EQ(error_of([] { read_qsl_selections(json::parse_value("null")); }),
              "invalid type: null, expected a sequence");
    // One bad entry fails the whole call, even after a good one, so the caller gets no partial
    // list.
    EXPECT_EQ(error_of([] {
                  read_qsl_selections(
                      json::parse_value(R"([["x","f81d4fae-7dec-11d0-a765-00a0c91e6bf6",[]],{"digest":"d"}])"));
              }),
              "missing field `qso`");
}

}  // namespace
}  // namespace korvale::model
