// The JSON forms of catalogs, their entries and the lists a logbook keeps.
#include "catalog/catalog.hpp"

#include <string>

#include <gtest/gtest.h>

#include "base/files.hpp"
#include "json/value.hpp"
#include "support/error_of.hpp"
#include "support/paths.hpp"

namespace korvale::catalog {
namespace {

using testing_support::error_of;

// The fixture has to fit in the cap of 1 << 16, which is 65536 bytes.
std::string parks_text() {
    return files::read_capped(
        testing_support::source_dir().string() + "/core/tests/rules/fixtures/pota_parks.catalog.json", 1 << 16);
}

// An entry may be written as an object or as an array in field order, and in both forms everything
// after the code may be left out. A refusal gives the column where the reader stopped: for a
// repeated key the closing quote of the second key (column 18), for a missing field the closing
// brace (column 17).
TEST(CatalogEntry, ReadsAndRefuses) {
    const struct {
        const char* json;
        std::string outcome;
    } rows[] = {
        {R"({"code":"US-0001"})", "ok"},
        {R"({"code":"US-0001","name":""})", "ok"},
        {R"(["US-0001"])", "ok"},
        {R"(["US-0001","Acadia","US-ME",true])", "ok"},
        {"[]", "invalid length 0, expected struct Entry with 4 elements at line 1 column 2"},
        {R"(["a","b","c",true,1])", "trailing characters at line 1 column 19"},
        {R"({"name":"Acadia"})", "missing field `code` at line 1 column 17"},
        {R"({"code":"a","code":"a"})", "duplicate field `code` at line 1 column 18"},
        {R"({"code":"a","group":null})", "invalid type: null, expected a string at line 1 column 24"},
        {R"({"code":"a","retired":"yes"})", R"(invalid type: string "yes", expected a boolean at line 1 column 27)"},
        {R"({"code":"a","note":1})",
         "unknown field `note`, expected one of `code`, `name`, `group`, `retired` at line 1 column 18"},
        {"7", "invalid type: integer `7`, expected struct Entry at line 1 column 1"},
    };
    // The "ok" passed to error_of is what it returns when the read throws nothing, so one column
    // of the table serves both results.
    for (const auto& r : rows)
        EXPECT_EQ(error_of([&] { (void)json::from_text<Entry>(r.json); }, "ok"), r.outcome) << r.json;
}

// An empty name and a false flag are dropped on writing, so reading and writing back need not give
// the same text. The compact form keeps the order of the fields, while the canonical form sorts
// the keys, which puts group before name.
TEST(CatalogEntry, WritesOnlyWhatIsGiven) {
    EXPECT_EQ(json::to_compact(json::from_text<Entry>(R"({"code":"A","name":"","retired":false})")), R"({"code":"A"})");
    const Entry full{"A", "N", "G", true};
    EXPECT_EQ(json::to_compact(full), R"({"code":"A","name":"N","group":"G","retired":true})");
    EXPECT_EQ(json::to_canonical(full), R"({"code":"A","group":"G","name":"N","retired":true})");
}

TEST(CatalogJson, FixtureReadsAndDigests) {
    const auto parks = read_catalog(parks_text());
    EXPECT_EQ(parks.program, "POTA");
    // ASSERT ends the test here if the count is wrong, because the lines below index entries 5, 7
    // and 8.
    ASSERT_EQ(parks.entries.size(), 10u);
    // This entry stands in the file in array form, so the comparison also covers that form inside
    // a whole catalog.
    EXPECT_EQ(parks.entries[8], (Entry{"US-2215", "Green Mountain National Forest", "US-VT", false}));
    EXPECT_TRUE(parks.entries[7].retired);
    EXPECT_EQ(read_catalog(json::to_compact(parks)), parks);
    // A retired flag written as false and left out give one digest.
    auto other = parks;
    other.entries[5].retired = false;
    EXPECT_EQ(digest_catalog(other), digest_catalog(parks));
    // The digest is that of the written JSON, so whatever the writer leaves out cannot change it.
    EXPECT_EQ(digest_catalog(parks), json::digest(json::parse_value(json::to_compact(parks))));
    // An empty source is left out, but an empty entries list is still written, since the reader
    // insists on that key.
    EXPECT_EQ(json::to_compact(read_catalog(R"({"format":"f","id":"i","name":"n","program":"P","version":1,
        "entries":[]})")),
              R"({"format":"f","id":"i","name":"n","program":"P","version":1,"entries":[]})");
    EXPECT_EQ(error_of([&] { read_catalog(R"({"format":"f","id":"i","name":"n","program":"P","version":1})"); }),
              "missing field `entries` at line 1 column 60");
}

TEST(CatalogJson, StoredLists) {
    // The summary is 127 characters long. In the malformed list below, the brace closing the empty
    // object is therefore at 1 + 127 + 1 + 127 + 1 + 2 = 259, the column in the message. Unlike a
    // catalog, a summary is written with its empty source and zero counts.
    const std::string summary =
        R"({"digest":"d","id":"i","name":"n","program":"P","version":1,"source":"","entries":3,"retired":0,)"
        R"("longest":7,"sample":"US-0001"})";
    const auto list = read_summary_list("[" + summary + "," + summary + "]");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(json::to_compact(list[0]), summary);
    // The third element is malformed: no list at all.
    EXPECT_EQ(error_of([&] { read_summary_list("[" + summary + "," + summary + ",{}]"); }),
              "missing field `digest` at line 1 column 259");
    const auto legacy = read_legacy_list(R"([{"catalog":)" + parks_text() + "}]");
    EXPECT_EQ(legacy.at(0).catalog.entries.size(), 10u);
    // Object and array forms may be mixed within one list.
    EXPECT_EQ(read_entry_list(R"([{"code":"A"},["B"]])").size(), 2u);
    EXPECT_EQ(error_of([&] { read_entry_list(R"([{"code":"A"},{}])"); }), "missing field `code` at line 1 column 16");
}

}  // namespace
}  // namespace korvale::catalog
