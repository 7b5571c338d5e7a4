/*
 * Checks the survey of a logbook, which counts the contacts whose country fields can be filled and
 * prepares a correction for each of them. survey() runs views made by view() against a small fixed
 * table, names and version, so those counts do not depend on the built-in data. A correction holds
 * the view's id, its heads and the filled contact; correction_change turns it into a change, and
 * once that is the view's only variant, a new survey must find nothing to correct. The JSON forms
 * and the overload for the built-in tables are checked too.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"

#include "cty/survey.hpp"
#include "cty/survey_json.hpp"

namespace korvale::cty {
namespace {

using namespace cty::testing;

constexpr std::string_view kSurveyTable =
    "SP,Poland,269,EU,15,28,52.28,-18.67,-1.0,SP SQ;\r\n"
    "DL,Fed. Rep. of Germany,230,EU,14,28,51.00,-10.00,-1.0,DL;\r\n";

const CountryTable& survey_table() {
    static const CountryTable t = parse_country_table(kSurveyTable);
    return t;
}
const DxccNames kNames{{"230", "FEDERAL REPUBLIC OF GERMANY"}, {"269", "POLAND"}};


// The number goes into byte 15, so different numbers give different ids. Views use 1 to 5, which
// keeps 200 and 201 free for the variants.
Uuid id_of(std::uint8_t n) {
    Uuid id;
    id.bytes[15] = n;
    return id;
}

// Makes a view with a single variant. Its head is one letter repeated 64 times and picked by n, b
// for 1 and d for 3, so a head taken from the wrong view shows up.
model::QsoView view(std::uint8_t n, model::Change change, bool deleted = false, bool conflict = false) {
    model::QsoView v;
    v.id = id_of(n);
    v.deleted = deleted;
    v.conflict = conflict;
    v.variants.push_back(
        model::Variant{std::string(64, static_cast<char>('a' + n % 26)), id_of(200), std::move(change)});
    return v;
}
// Wraps the contact as a put; other kinds of change go through the overload above.
model::QsoView view(std::uint8_t n, model::Qso q) { return view(n, model::put_change(std::move(q))); }

// The version is handed in and only has to come back in the result, so it need not be the edition
// of any table.
SurveyResult survey(const std::vector<model::QsoView>& views) {
    return survey_contacts(views, survey_table(), kNames, "2001-02-03");
}


TEST(Survey, AnEmptyLogbookStillReportsTheEdition) {
    const SurveyResult r = survey({});
    EXPECT_EQ(r.survey, (CallsignSurvey{"2001-02-03", 0, 0, 0, 0, {}}));
    EXPECT_TRUE(r.corrections.empty());
    EXPECT_EQ(json::to_compact(r.survey),
              R"({"version":"2001-02-03","without_entity":0,"completed":0,"entities":0,"unplaced":0,"fields":{}})");
    // Without a table the survey reports the built-in edition.
    EXPECT_EQ(survey_contacts({}).survey.version, country_table_version());
}

TEST(Survey, CountsEachKindOfContact) {
    struct Case {
        std::string_view name;
        model::Qso qso;
        // In order: version, without_entity, completed, entities, unplaced, fields. The cases
        // leave the version empty and the loop sets it.
        CallsignSurvey survey;
    };
    // without_entity goes by a blank DXCC field. A DXCC of 0 is not blank, so SP9XYZ/AM with it
    // adds to no count, while SP9XYZ/MM without one adds to both without_entity and unplaced. One
    // field that can be filled is enough for completed, and entities stays 0 where the DXCC was
    // there already.
    const Case cases[] = {
        {"placed, no country fields",
         contact("SP9XYZ"),
         {"", 1, 1, 1, 0, {{"CONT", 1}, {"COUNTRY", 1}, {"CQZ", 1}, {"DXCC", 1}, {"ITUZ", 1}}}},
        {"only the CQ zone blank",
         contact("SP9XYZ", {{"CONT", "EU"}, {"COUNTRY", "POLAND"}, {"DXCC", "269"}, {"ITUZ", "28"}}),
         {"", 0, 1, 0, 0, {{"CQZ", 1}}}},
        {"a CQ zone of spaces",
         contact("SP9XYZ", {{"CONT", "EU"}, {"COUNTRY", "POLAND"}, {"CQZ", "  "}, {"DXCC", "269"}, {"ITUZ", "28"}}),
         {"", 0, 1, 0, 0, {{"CQZ", 1}}}},
        {"another entity's DXCC, no name", contact("SP9XYZ", {{"DXCC", "230"}}), {"", 0, 1, 0, 0, {{"COUNTRY", 1}}}},
        {"another entity's DXCC, named", contact("SP9XYZ", {{"DXCC", "230"}, {"COUNTRY", "X"}}), {"", 0, 0, 0, 0, {}}},
        {"maritime mobile", contact("SP9XYZ/MM"), {"", 1, 0, 0, 1, {}}},
        {"already complete", contact("SP9XYZ", kPolandFields), {"", 0, 0, 0, 0, {}}},
        {"unplaced with a DXCC", contact("SP9XYZ/AM", {{"DXCC", "0"}}), {"", 0, 0, 0, 0, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        CallsignSurvey expected = c.survey;
        expected.version = "2001-02-03";
        EXPECT_EQ(survey({view(1, c.qso)}).survey, expected);
    }
}

TEST(Survey, SkipsDeletedConflictingAndContactlessViews) {
    // The first two views hold a contact that would otherwise count, so it is the flag alone that
    // keeps them out. The next two have a change with no contact in it.
    const std::vector<model::QsoView> views{
        view(1, model::put_change(contact("SP9XYZ")), /*deleted=*/true),
        view(2, model::put_change(contact("SP9XYZ")), false, /*conflict=*/true),
        view(3, model::delete_change()),
        view(4, model::Change{model::PurgeChange{}}),
        [] {
            // With no variant there is nothing to read a contact from, and the survey must cope
            // with the empty list.
            model::QsoView v = view(5, contact("SP9XYZ"));
            v.variants.clear();
            return v;
        }(),
    };
    const SurveyResult r = survey(views);
    EXPECT_EQ(r.survey, (CallsignSurvey{"2001-02-03", 0, 0, 0, 0, {}}));
    EXPECT_TRUE(r.corrections.empty());
}

TEST(Survey, CorrectionsCarryTheFilledContactAndEveryHeadAndARerunFindsNothing) {
    // A restore carries a contact just as a put does. The second variant is a delete, but the
    // conflict flag stays false, so the view is surveyed by the contact of its first variant.
    model::QsoView restored = view(3, model::restore_change(contact("DL1ABC", {{"NAME", "Hans"}})));
    restored.variants.push_back(model::Variant{std::string(64, 'z'), id_of(201), model::delete_change()});
    std::vector<model::QsoView> views{
        view(1, contact("SP9XYZ")),
        view(2, contact("SP9XYZ", kPolandFields)),
        restored,
        view(4, contact("SP9XYZ/MM")),
    };
    SurveyResult r = survey(views);
    // Views 1, 3 and 4 have no DXCC, which makes 3. Views 1 and 3 can be completed, one Polish and
    // one German, and 4 is maritime mobile and stays unplaced. View 2 is complete and adds
    // nothing.
    EXPECT_EQ(r.survey,
              (CallsignSurvey{
                  "2001-02-03", 3, 2, 2, 1, {{"CONT", 2}, {"COUNTRY", 2}, {"CQZ", 2}, {"DXCC", 2}, {"ITUZ", 2}}}));
    ASSERT_EQ(r.corrections.size(), 2u);
    EXPECT_EQ(r.corrections[0],
              (SurveyCorrection{id_of(1), {views[0].variants[0].head}, contact("SP9XYZ", kPolandFields)}));
    EXPECT_EQ(r.corrections[1].id, id_of(3));
    // The delete gave no contact, but its head must be in the list as well. This has to be
    // compared before the loop below replaces the variants.
    EXPECT_EQ(r.corrections[1].heads, (std::vector<std::string>{views[2].variants[0].head, std::string(64, 'z')}));
    EXPECT_EQ(r.corrections[1].qso, contact("DL1ABC", {{"CONT", "EU"},
                                                       {"COUNTRY", "FEDERAL REPUBLIC OF GERMANY"},
                                                       {"CQZ", "14"},
                                                       {"DXCC", "230"},
                                                       {"ITUZ", "28"},
                                                       {"NAME", "Hans"}}));
    // The change is a put, although this contact came from a restore.
    EXPECT_EQ(correction_change(r.corrections[1]), model::put_change(r.corrections[1].qso));

    // the fill writes each correction as the view's new current version
    for (const SurveyCorrection& c : r.corrections)
        for (model::QsoView& v : views)
            if (v.id == c.id) v.variants = {model::Variant{"new", id_of(200), correction_change(c)}};
    // Just view 4 still lacks an entity, so without_entity falls from 3 to 1 and unplaced stays 1.
    r = survey(views);
    EXPECT_EQ(r.survey, (CallsignSurvey{"2001-02-03", 1, 0, 0, 1, {}}));
    EXPECT_TRUE(r.corrections.empty());
}

TEST(Survey, ReportsInItsJsonForm) {
    // The fields are given with CQZ before COUNTRY but must come out in key order.
    const CallsignSurvey s{"2026-09-15", 3, 2, 1, 1, {{"CQZ", 2}, {"COUNTRY", 1}, {"DXCC", 1}}};
    EXPECT_EQ(json::to_compact(s),
              R"({"version":"2026-09-15","without_entity":3,"completed":2,"entities":1,"unplaced":1,)"
              R"("fields":{"COUNTRY":1,"CQZ":2,"DXCC":1}})");
    // A count of zero is written out, not left off.
    EXPECT_EQ(json::to_compact(FillReply{0}), R"({"corrected":0})");
    EXPECT_EQ(json::to_compact(FillReply{12}), R"({"corrected":12})");
}

TEST(Survey, BuiltInTablesCompletePolishContacts) {
    // SP5ABC has none of the country fields, so all five must come from the built-in table and
    // names.
    const SurveyResult r = survey_contacts(std::vector<model::QsoView>{view(1, contact("SP5ABC"))});
    EXPECT_EQ(r.survey.version, country_table_version());
    EXPECT_EQ(r.survey.completed, 1u);
    ASSERT_EQ(r.corrections.size(), 1u);
    EXPECT_EQ(r.corrections[0].qso.fields, kPolandFields);
}

}  // namespace
}  // namespace korvale::cty
