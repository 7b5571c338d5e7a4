// Export recipes: the recipe check, the manifest's lists and the import
// result's station counts.
#include "model/export_rule.hpp"

#include <string>

#include <gtest/gtest.h>

#include "json/value.hpp"
#include "model/export_manifest.hpp"
#include "support/error_of.hpp"

namespace korvale::model {
namespace {


// The check answers with a message, or with nothing when the recipe is good. The rows sit just
// past the limits: an id of 65 bytes, a name of 129, 33 required fields.
TEST(ExportRecipe, Checks) {
    const auto base = ExportRule{"pota-upload", "Upload", OutputFormat::adif, {GroupBy::station_call}, {}};
    const std::optional<std::string> pota = "POTA";
    // A row should break only the rule it names. The five groupings are given a program, so the
    // reference rule cannot be what fails, and APP_KORVALE_ is upper-case, so it gets past the
    // field name check to its own message. Grouping by utc_date alone shows that a non-empty
    // grouping is not enough without station_call.
    const struct {
        const char* what;
        ExportRule rule;
        std::optional<std::string> program;
        const char* expected;
    } rows[] = {
        {"plain", base, std::nullopt, "ok"},
        {"id of 65 bytes",
         {std::string(65, 'a'), "N", OutputFormat::adif, {GroupBy::station_call}, {}},
         std::nullopt,
         "invalid export recipe id"},
        {"name of 129 bytes",
         {"a", std::string(129, 'n'), OutputFormat::adif, {GroupBy::station_call}, {}},
         std::nullopt,
         "invalid export recipe name"},
        {"empty grouping", {"a", "N", OutputFormat::adif, {}, {}}, std::nullopt, "export must group by station_call"},
        {"only utc_date",
         {"a", "N", OutputFormat::adif, {GroupBy::utc_date}, {}},
         std::nullopt,
         "export must group by station_call"},
        {"five groupings",
         {"a",
          "N",
          OutputFormat::adif,
          {GroupBy::station_call, GroupBy::utc_date, GroupBy::activity, GroupBy::local_reference, GroupBy::activity},
          {}},
         pota,
         "invalid export grouping"},
        {"reference grouping",
         {"a", "N", OutputFormat::adif, {GroupBy::station_call, GroupBy::local_reference}, {}},
         std::nullopt,
         "local_reference grouping requires reference_program"},
        {"reference grouping with a program",
         {"a", "N", OutputFormat::adif, {GroupBy::station_call, GroupBy::local_reference}, {}},
         pota,
         "ok"},
        {"33 fields",
         {"a", "N", OutputFormat::adif, {GroupBy::station_call}, std::vector<std::string>(33, "X")},
         std::nullopt,
         "invalid required fields"},
        {"field twice",
         {"a", "N", OutputFormat::adif, {GroupBy::station_call}, {"CALL", "CALL"}},
         std::nullopt,
         "invalid required fields"},
        {"lower-case field",
         {"a", "N", OutputFormat::adif, {GroupBy::station_call}, {"Call"}},
         std::nullopt,
         "invalid required ADIF field"},
        {"own metadata",
         {"a", "N", OutputFormat::adif, {GroupBy::station_call}, {"APP_KORVALE_"}},
         std::nullopt,
         "internal metadata is not an export requirement"},
    };
    // No message becomes "ok", so good and bad recipes share one comparison.
    for (const auto& r : rows) EXPECT_EQ(check_export_recipe(r.rule, r.program).value_or("ok"), r.expected) << r.what;
}

// A count is written as a pair of callsign and number, not as an object, and a station with zero
// contacts is still written.
TEST(ExportRecipe, StationCount) {
    EXPECT_EQ(json::write_compact(station_count_value("SP5ABC", 0)), R"(["SP5ABC",0])");
    EXPECT_EQ(json::write_compact(station_count_value("W1AW", 12)), R"(["W1AW",12])");
}

// Reads the manifest's three lists from JSON text. The pieces are joined around one valid UUID
// because the ids are parsed and not kept as plain text.
TEST(ExportManifest, Lists) {
    const char* id = "f81d4fae-7dec-11d0-a765-00a0c91e6bf6";
    const auto sources =
        read_source_record_list(std::string(R"([{"id":")") + id + R"(","heads":["a","b"],"qso_digest":"d"}])");
    // Ends the test on a wrong size, since the index below is not checked; the later lists use
    // at(), which throws instead.
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].heads.size(), 2u);
    const auto files = read_export_file_list(std::string(R"([{"name":"n.adi","group":["SP5ABC"],"records":2,)") +
                                             R"("digest":"x","source_ids":[")" + id + R"("]}])");
    EXPECT_EQ(files.at(0).records, 2u);
    // An issue is given here by position: id, callsign, reason.
    EXPECT_EQ(read_export_issue_list(std::string(R"([[")") + id + R"(","","missing"]])").at(0).reason, "missing");
    // The object form is read as well, since the failure comes from parsing the id "x" and not
    // from the shape. Only the start of the message is compared, leaving the UUID parser's own
    // detail free to vary.
    EXPECT_TRUE(testing_support::error_of([&] {
                    read_export_issue_list(R"([{"id":"x","call":"","reason":""}])");
                }).starts_with("UUID parsing failed: "));
}

}  // namespace
}  // namespace korvale::model
