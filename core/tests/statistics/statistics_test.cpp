/*
 * Checks the figures that statistics() draws from a set of contacts, with a fixed date as today so
 * that results don't depend on the clock. Tests write contacts as short values, Log turns them
 * into the views and label map that statistics() takes, and count() makes the call. The table
 * tests then compare either the JSON members a row names, through expect_members, or just the
 * number of contacts a filter lets through. A Log is not changed after its construction, so one
 * can be counted again with another filter or station.
 */
#include "statistics/statistics.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "model/fixtures.hpp"

namespace korvale::statistics {
namespace {

using model::Qso;
using model::testing::id_of;

// The years-on-air rows are built around this month and day: a first contact on 2020-03-05 gives 6
// years, one on 2020-03-06 gives 5. Changing the date means reworking those rows and the ones that
// count today's contacts.
constexpr Date kToday{2026, 3, 5};
// Expected distances are measured from this locator unless a contact brings its own. JO92 lies one
// degree of latitude further north, hence the 111 km in the rows.
constexpr const char* kStation = "JO91";

// The first three carry the contact's data and differ in the flags of the view; deletion instead
// has a delete change as its content, with both flags false.
enum class Shape { live, deleted, conflict, deletion };

// The defaults let a row give a contact alone or with labels. A row that sets the shape has to
// write the labels too, as {}, because the members are filled by position.
struct Contact {
    Qso qso;
    std::vector<std::string> labels = {};
    Shape shape = Shape::live;
};

// Starts from the valid fixture, so what is not a parameter keeps the fixture's value. The six
// parameters overwrite theirs even when left at the default: without a grid the locator is empty,
// and without fields the whole map is.
Qso qso(std::string call, std::string band, std::string mode, std::string start, std::string grid = "",
        std::map<std::string, std::string> fields = {}) {
    Qso q = model::testing::valid_qso();
    q.call = std::move(call);
    q.band = std::move(band);
    q.mode = std::move(mode);
    q.start_utc = std::move(start);
    q.gridsquare = std::move(grid);
    q.fields = std::move(fields);
    return q;
}

// Sets the contact's own-side locator, from which its distance is measured in place of the
// station's. It wraps a finished contact so that qso() needs no seventh parameter.
Qso from(std::string my_grid, Qso q) {
    q.my_gridsquare = std::move(my_grid);
    return q;
}

constexpr const char* kDay = "2024-05-01T10:00:00Z";

// The views of the contacts, ids 1, 2, ... in order, with the labels of
// those that have any.
struct Log {
    std::vector<model::SharedView> views;
    model::ConfirmationLabels labels;

    explicit Log(const std::vector<Contact>& contacts) {
        // Raised before use, so the first contact gets id 1. The type holds up to 255; a longer
        // list would wrap to 0 and then repeat ids, mixing up the labels.
        std::uint8_t n = 0;
        for (const Contact& c : contacts) {
            ++n;
            const bool deleted = c.shape == Shape::deleted, conflict = c.shape == Shape::conflict;
            // A contact in the deleted shape still has a put change here and is marked by its flag
            // alone, so the two ways of being gone are tested apart.
            model::Change change = c.shape == Shape::deletion ? model::delete_change() : model::put_change(c.qso);
            views.push_back(std::make_shared<const model::QsoView>(
                model::testing::view_with(n, std::move(change), deleted, conflict)));
            // The key must come from the same n as the view, as the id is what ties labels to a
            // contact. One without labels gets no entry at all, not an empty list.
            if (!c.labels.empty()) labels[id_of(n)] = c.labels;
        }
    }

    // The set of ids is empty in every call, so no contact is new; the filter row that asks for
    // new ones only expects 0 for this reason.
    LogStatistics count(const model::LogFilter& filter = {}, const char* station = kStation) const {
        return statistics(views, filter, std::set<Uuid>{}, labels, station, kToday);
    }
};

// Every member of `expected` (a JSON object) as the statistics' JSON value
// has it.
void expect_members(const LogStatistics& stats, const char* expected, const char* name) {
    // Members that the expected text leaves out are not looked at, which keeps a row to the rule
    // it tests. Both sides are written with sorted keys, so a row may order an object's members
    // freely, but the order of array elements still counts.
    const json::Value got = json::to_value(stats);
    const json::Value want = json::parse_value(expected);
    for (const json::Member& m : want.members()) {
        const json::Value* member = got.find(m.key);
        // A missing member ends this call before the pointer is used below. ASSERT returns from
        // this function only, so a table loop goes on with its next row.
        ASSERT_NE(member, nullptr) << name << ": " << m.key;
        EXPECT_EQ(json::write_sorted(*member), json::write_sorted(m.value)) << name << ": " << m.key;
    }
}

// Compares the whole text, so a member added to the statistics shows up here, where expect_members
// would pass over it.
TEST(LogStatistics, AnEmptyLogAnswersZerosAndEmptyTablesInEveryMember) {
    const LogStatistics stats = Log({}).count();
    EXPECT_EQ(json::write_compact(json::to_value(stats)),
              R"({"bands":[],"calls":0,"confirmations":{"card":0,"cards_awaited":0,"cards_sent":0,"confirmed":0,)"
              R"("eqsl":0,"file":0,"lotw":0,"qrz":0},"dxcc":{},"modes":[],"qsos":0,"squares":0,"today":0,)"
              R"("vhf":[],"years":[],"years_on_air":0})");
}

// Example for years on the air: 2026 less 2020 is 6, and a first contact on 03-06 takes one off
// because today is 03-05. The start "1999-xx" comes first in text order and so is the earliest,
// but it gives no date, and the result is 0 despite the good contact from 2020.
TEST(LogStatistics, EachMemberFollowsItsRule) {
    const struct {
        const char* name;
        // Odd spellings are deliberate. Labels match by exact case, so "Plik" counts under file
        // while "qrz" and "plik" confirm nothing. SS00 is no valid locator, as its letters end at
        // R, yet the same contact still adds KO02 from its VUCC_GRIDS. "+0230" reads as entity
        // 230, whereas 0 and 1000 give no entry.
        std::vector<Contact> contacts;
        // Groups need not add up to the total: on 20m, SSB, CW, FT8 and SSTV give 1 phone, 1 cw
        // and 1 data but a total of 4, since SSTV falls in none. For the farthest contact, JO92
        // and JO90 are both 111 km away and the first stays; on 70cm JO01 at 1243 km replaces the
        // nearer KO02.
        const char* expected;
    } rows[] = {
        {"years between the first and the last are listed with zero",
         {{qso("A1A", "20m", "CW", "2022-01-01T00:00:00Z")}, {qso("A1B", "20m", "CW", "2019-06-01T00:00:00Z")}},
         R"({"years":[{"year":2019,"count":1},{"year":2020,"count":0},{"year":2021,"count":0},)"
         R"({"year":2022,"count":1}],"qsos":2})"},
        {"a start without a year counts everywhere else",
         {{qso("A1A", "20m", "CW", "x202-01-01")}, {qso("A1B", "20m", "CW", "+202-01-01T00:00:00Z")}},
         R"({"years":[{"year":202,"count":1}],"qsos":2,"bands":[{"band":"20m","cw":2,"phone":0,"data":0,)"
         R"("total":2,"today":0}]})"},
        {"years on the air: the day after today's month and day is one year less",
         {{qso("A1A", "20m", "CW", "2021-01-01T00:00:00Z")}, {qso("A1B", "20m", "CW", "2020-03-06T00:00:00Z")}},
         R"({"years_on_air":5})"},
        {"years on the air: the same month and day is a whole year",
         {{qso("A1A", "20m", "CW", "2020-03-05T23:59:59Z")}},
         R"({"years_on_air":6})"},
        {"years on the air: an earliest contact after today gives 0",
         {{qso("A1A", "20m", "CW", "2027-01-01T00:00:00Z")}},
         R"({"years_on_air":0})"},
        {"years on the air: an earliest start that gives no date gives 0",
         {{qso("A1A", "20m", "CW", "2020-03-05T00:00:00Z")}, {qso("A1B", "20m", "CW", "1999-xx")}},
         R"({"years_on_air":0})"},
        {"band and mode keys are trimmed and case-folded, the mode's group counted on its band",
         {{qso("A1A", " 20M ", "ssb", kDay)},
          {qso("A1B", "20m", " cw", kDay)},
          {qso("A1C", "20m", "FT8", kDay)},
          {qso("A1D", "20m", "SSTV", kDay)}},
         R"({"bands":[{"band":"20m","cw":1,"phone":1,"data":1,"total":4,"today":0}],)"
         R"("modes":[{"mode":"CW","total":1,"today":0},{"mode":"FT8","total":1,"today":0},)"
         R"({"mode":"SSB","total":1,"today":0},{"mode":"SSTV","total":1,"today":0}]})"},
        {"an empty band counts in no band row, dxcc entry or vhf row, an empty mode in no mode row",
         {{qso("A1A", "", "SSB", "2026-03-05T08:00:00Z", "JO91", {{"DXCC", "230"}, {"QSL_RCVD", "Y"}})},
          {qso("A1B", "40m", "", kDay)}},
         R"({"qsos":2,"calls":2,"squares":1,"today":1,"years":[{"year":2024,"count":1},{"year":2025,"count":0},)"
         R"({"year":2026,"count":1}],"modes":[{"mode":"SSB","total":1,"today":1}],)"
         R"("bands":[{"band":"40m","cw":0,"phone":0,"data":0,"total":1,"today":0}],"dxcc":{},"vhf":[],)"
         R"("confirmations":{"confirmed":1,"card":1,"lotw":0,"eqsl":0,"qrz":0,"file":0,"cards_sent":0,)"
         R"("cards_awaited":0}})"},
        {"today is a prefix of the start in UTC, on the log and on its band and mode",
         {{qso("A1A", "2m", "FM", "2026-03-05T00:00:00Z")},
          {qso("A1B", "2m", "FM", "2026-03-04T23:59:59Z")},
          {qso("A1C", "2m", "FM", "2026-03-05T23:59:59+01:00")}},
         R"({"today":2,"bands":[{"band":"2m","cw":0,"phone":3,"data":0,"total":3,"today":2}],)"
         R"("modes":[{"mode":"FM","total":3,"today":2}]})"},
        {"bands in band table order, bands the table lacks after them by name; vhf from 6 m up",
         {{qso("A1A", "zz", "CW", kDay)},
          {qso("A1B", "2m", "CW", kDay)},
          {qso("A1C", "11m", "CW", kDay)},
          {qso("A1D", "160m", "CW", kDay)},
          {qso("A1E", "10m", "CW", kDay)},
          {qso("A1F", "6M", "CW", kDay)}},
         R"({"bands":[{"band":"160m","cw":1,"phone":0,"data":0,"total":1,"today":0},)"
         R"({"band":"10m","cw":1,"phone":0,"data":0,"total":1,"today":0},)"
         R"({"band":"6m","cw":1,"phone":0,"data":0,"total":1,"today":0},)"
         R"({"band":"2m","cw":1,"phone":0,"data":0,"total":1,"today":0},)"
         R"({"band":"11m","cw":1,"phone":0,"data":0,"total":1,"today":0},)"
         R"({"band":"zz","cw":1,"phone":0,"data":0,"total":1,"today":0}],)"
         R"("vhf":[{"band":"6m","squares":0,"odx":null},{"band":"2m","squares":0,"odx":null}]})"},
        {"modes by total, largest first, equal totals by name",
         {{qso("A1A", "20m", "SSB", kDay)},
          {qso("A1B", "20m", "FT8", kDay)},
          {qso("A1C", "20m", "CW", kDay)},
          {qso("A1D", "20m", "FT8", kDay)}},
         R"({"modes":[{"mode":"FT8","total":2,"today":0},{"mode":"CW","total":1,"today":0},)"
         R"({"mode":"SSB","total":1,"today":0}]})"},
        {"the farthest contact: equal distances keep the first, a longer one replaces it",
         {{qso("SP1A", "2m", "FM", "2024-01-01T00:00:00Z", "JO92")},
          {qso("SP1B", "2m", "FM", "2024-01-02T00:00:00Z", "JO90")},
          {qso("SP1C", "2m", "FM", "2024-01-03T00:00:00Z", "JO91")},
          {qso("SP1D", "70cm", "FM", "2024-01-04T00:00:00Z", " ko02AB ")},
          {qso("SP1E", "70cm", "FM", "2024-01-05T00:00:00Z", "JO01")}},
         R"({"vhf":[{"band":"2m","squares":3,"odx":{"km":111,"call":"SP1A","gridsquare":"JO92",)"
         R"("start_utc":"2024-01-01T00:00:00Z"}},{"band":"70cm","squares":2,"odx":{"km":1243,"call":"SP1E",)"
         R"("gridsquare":"JO01","start_utc":"2024-01-05T00:00:00Z"}}],"squares":5})"},
        {"the odx locator is trimmed and its letter case normalised",
         {{qso("SP1A", "2m", "FM", kDay, " ko02MD ")}},
         R"({"vhf":[{"band":"2m","squares":1,"odx":{"km":158,"call":"SP1A","gridsquare":"KO02md",)"
         R"("start_utc":"2024-05-01T10:00:00Z"}}]})"},
        {"a contact's own locator stands in for the station's; an invalid one is not replaced",
         {{from("KO02md", qso("SP1A", "2m", "FM", kDay, "JO91ab"))},
          {from("XX", qso("SP1B", "2m", "FM", kDay, "FN31"))},
          {from("  ", qso("SP1C", "6m", "FM", kDay, "JO01"))}},
         R"({"vhf":[{"band":"6m","squares":1,"odx":{"km":1243,"call":"SP1C","gridsquare":"JO01",)"
         R"("start_utc":"2024-05-01T10:00:00Z"}},{"band":"2m","squares":2,"odx":{"km":240,"call":"SP1A",)"
         R"("gridsquare":"JO91ab","start_utc":"2024-05-01T10:00:00Z"}}]})"},
        {"a vhf contact without a valid locator makes its row but adds no square",
         {{qso("SP1A", "2m", "FM", kDay, "XY12")}, {qso("SP1B", "2m", "FM", kDay)}},
         R"({"vhf":[{"band":"2m","squares":0,"odx":null}],"squares":0})"},
        {"cards sent and awaited; a card back stops the wait, V counts as received but not as sent",
         {{qso("A1A", "20m", "CW", kDay, "", {{"QSL_SENT", "Y"}, {"QSL_RCVD", "N"}})},
          {qso("A1B", "20m", "CW", kDay, "", {{"QSL_SENT", " y "}, {"QSL_RCVD", " v "}})},
          {qso("A1C", "20m", "CW", kDay, "", {{"QSL_SENT", "V"}})},
          {qso("A1D", "20m", "CW", kDay, "", {{"QSL_SENT", "YY"}})}},
         R"({"confirmations":{"confirmed":1,"card":1,"lotw":0,"eqsl":0,"qrz":0,"file":0,"cards_sent":2,)"
         R"("cards_awaited":1}})"},
        {"each channel counts once, a contact confirmed twice is confirmed once",
         {{qso("A1A", "20m", "CW", kDay, "", {{"LOTW_QSL_RCVD", "Y"}}), {"QRZ"}},
          {qso("A1B", "20m", "CW", kDay, "", {{"EQSL_QSL_RCVD", "y"}})},
          {qso("A1C", "20m", "CW", kDay), {"Plik"}},
          {qso("A1D", "20m", "CW", kDay), {"qrz", "plik"}},
          {qso("A1E", "20m", "CW", kDay, "", {{"QSL_RCVD", "R"}, {"LOTW_QSL_RCVD", "N"}})}},
         R"({"confirmations":{"confirmed":3,"card":0,"lotw":1,"eqsl":1,"qrz":1,"file":1,"cards_sent":0,)"
         R"("cards_awaited":0}})"},
        {"deleted contacts, contacts in conflict and current deletions are not counted",
         {{qso("A1A", "20m", "CW", kDay), {}, Shape::deleted},
          {qso("A1B", "20m", "CW", kDay), {}, Shape::conflict},
          {qso("A1C", "20m", "CW", kDay), {}, Shape::deletion},
          {qso("A1D", "20m", "CW", kDay)}},
         R"({"qsos":1,"calls":1})"},
        {"callsigns are trimmed and upper-cased but not reduced to a base call",
         {{qso("dl1abc", "20m", "CW", kDay)},
          {qso("DL1ABC ", "20m", "CW", kDay)},
          {qso("DL1ABC/P", "20m", "CW", kDay)}},
         R"({"calls":2,"qsos":3})"},
        {"squares are four characters, from the locator and from VUCC_GRIDS",
         {{qso("A1A", "20m", "CW", kDay, "JO91AB")},
          {qso("A1B", "20m", "CW", kDay, "jo91cd")},
          {qso("A1C", "20m", "CW", kDay, "JO91", {{"VUCC_GRIDS", "JO91,JO92"}})},
          {qso("A1D", "20m", "CW", kDay, "SS00", {{"VUCC_GRIDS", " ko02 ,,x"}})}},
         R"({"squares":3})"},
        {"dxcc per band: worked, confirmed by any channel, and confirmed stays",
         {{qso("A1A", "20M", "CW", kDay, "", {{"DXCC", "230"}, {"LOTW_QSL_RCVD", "Y"}})},
          {qso("A1B", "2m", "FM", kDay, "", {{"DXCC", "+0230"}})},
          {qso("A1C", "20m", "CW", kDay, "", {{"DXCC", "230"}})},
          {qso("A1D", "40m", "CW", kDay, "", {{"DXCC", "6"}}), {"QRZ"}},
          {qso("A1E", "40m", "CW", kDay, "", {{"DXCC", "0"}})},
          {qso("A1F", "40m", "CW", kDay, "", {{"DXCC", "1000"}})},
          {qso("A1G", "40m", "CW", kDay)}},
         R"({"dxcc":{"230":{"20m":"confirmed","2m":"worked"},"6":{"40m":"confirmed"}}})"},
    };
    for (const auto& row : rows) expect_members(Log(row.contacts).count(), row.expected, row.name);
}

// The square is still counted, since it needs the other side's locator alone. An empty station
// locator and a malformed one lead to the same null odx.
TEST(LogStatistics, WithoutAnyOwnLocatorNoContactHasADistance) {
    const Log log({{qso("SP1A", "2m", "FM", kDay, "JO92")}});
    expect_members(log.count({}, ""), R"({"vhf":[{"band":"2m","squares":1,"odx":null}]})", "no station locator");
    expect_members(log.count({}, "JO9"), R"({"vhf":[{"band":"2m","squares":1,"odx":null}]})", "invalid locator");
}

TEST(LogStatistics, OnlyTheContactsTheWholeFilterAdmitsAreCounted) {
    // Two contacts are on 20m, two use CW and two fall on the first day, with only SP1A in all
    // three groups. SP1C alone has a label, so it is the one that counts as confirmed.
    const Log log({{qso("SP1A", "20m", "CW", "2024-05-01T10:00:00Z")},
                   {qso("SP1B", "40m", "CW", "2024-05-01T11:00:00Z")},
                   {qso("SP1C", "20m", "SSB", "2024-05-02T10:00:00Z"), {"QRZ"}}});
    using F = model::LogFilter&;
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*set)(model::LogFilter&);
        std::uint64_t qsos;
    } rows[] = {
        {"everything", [](F) {}, 3},
        {"a band facet", [](F f) { f.bands = {"20M"}; }, 2},
        {"band and mode facets",
         [](F f) {
             // The facets narrow each other: 20m admits SP1A and SP1C, and cw then leaves SP1A.
             f.bands = {"20m"};
             f.modes = {"cw"};
         },
         1},
        {"a day, used as given", [](F f) { f.day = "2024-05-01"; }, 2},
        {"a day with spaces matches nothing", [](F f) { f.day = " 2024-05-01"; }, 0},
        {"confirmed through the labels", [](F f) { f.confirmed = true; }, 1},
        {"new ones only: none are new", [](F f) { f.only_new = true; }, 0},
        {"a text query", [](F f) { f.query = "sp1b"; }, 1},
    };
    for (const auto& row : rows) {
        // Made anew for each row, so that no facet carries over into the next.
        model::LogFilter filter;
        row.set(filter);
        EXPECT_EQ(log.count(filter).qsos, row.qsos) << row.name;
    }
}

TEST(LogStatistics, TheJsonFormReadsBackAndWritesOdxAsNullWhenThereIsNone) {
    // The contacts are given with 2m first, while the expected text has 6m first, so band order is
    // seen to come from the band table. SP1B has no locator and supplies the null odx.
    const Log log({{qso("SP1A", "2m", "FM", kDay, "KO02", {{"DXCC", "269"}})}, {qso("SP1B", "6m", "FM", kDay)}});
    const LogStatistics stats = log.count();
    EXPECT_EQ(json::from_text<LogStatistics>(json::to_compact(stats)), stats);
    // Unlike the table rows, this compares the text as written, so the order of members within an
    // object matters too.
    EXPECT_EQ(json::to_compact(stats.vhf),
              R"([{"band":"6m","squares":0,"odx":null},{"band":"2m","squares":1,"odx":{"km":176,"call":"SP1A",)"
              R"("gridsquare":"KO02","start_utc":"2024-05-01T10:00:00Z"}}])");
}

}  // namespace
}  // namespace korvale::statistics
