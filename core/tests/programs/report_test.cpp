/*
 * Builds award reports from small hand-made logs and checks the scores, band and entity lists,
 * grid and completion that come out. Contacts are made first, wrapped in numbered views, and
 * passed with a program to one helper that fixes the clock and the log digest, so results can be
 * compared exactly. Later tests skip the calculation and fill a report by hand to check its JSON
 * form, its shortened form and the paging of its completion lists. The message language is shared
 * state that outlives a test, so a test that depends on wording sets it first.
 */
#include "programs/report.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "base/messages.hpp"
#include "base/text.hpp"
#include "programs/results.hpp"
#include "rules/rule_pack_json.hpp"
#include "support/contacts.hpp"
#include "support/error_of.hpp"

namespace korvale::programs {
namespace {

using namespace testing;
using rules::Field;

// The 500 nanoseconds are there on purpose: the report's time is expected as 2024-05-01T10:00:00Z,
// with the fraction dropped.
class FixedClock : public Clock {
public:
    UtcTime now() const override { return {1714557600, 500}; }  // 2024-05-01T10:00:00.0000005Z
};

Program program_of(rules::RulePack pack, std::string station = "") {
    Program p;
    // The digest has to be taken before the next line moves the pack away. Swapping the two would
    // digest a moved-from pack.
    p.digest = rules::json_value_digest(pack);
    p.rules = std::move(pack);
    p.station_callsign = std::move(station);
    p.active = true;
    return p;
}

model::Qso dx(std::string call, std::string entity, std::string band = "20m",
              std::initializer_list<std::pair<const std::string, std::string>> more = {}) {
    model::Qso q = qso(std::move(call), std::move(band), "CW", "2024-05-01T10:00:00Z", {{"DXCC", entity}});
    // Extra fields are assigned after DXCC, so an entry named DXCC in the list would replace the
    // entity given as argument.
    for (const auto& [k, v] : more) q.fields[k] = v;
    return q;
}

Report report_of(const Program& program, const std::vector<model::QsoView>& views,
                 const ConfirmationSources& sources = {}, CatalogLookup catalogs = no_catalog) {
    // The report input holds a pointer to the sources. Even the default empty value lives until
    // the caller's full expression ends, which covers the build, but a report input kept for
    // longer would point at nothing.
    return build_award_report(program, {views, &sources, std::string(64, 'c'), std::move(catalogs)}, FixedClock());
}

TEST(AwardReport, BandsEntitiesExclusionsAndCells) {
    const Program program = program_of(counting_pack({Field::dxcc}));
    const std::vector<model::QsoView> views = {
        view(1, dx("A1A", "291", "20m")), view(2, dx("B1B", "1", "160m")),
        view(3, dx("C1C", "100", "xyz")), view(4, dx("D1D", "291", "20m")),  // a duplicate on 20m
        view(5, qso("E1E", "20m")),                                          // no entity
    };
    const Report r = report_of(program, views);
    EXPECT_EQ(r.calculated_at, "2024-05-01T10:00:00Z");
    EXPECT_EQ(r.log_digest, std::string(64, 'c'));
    // Five contacts give three keys: 291, 1 and 100. The second 291 is a duplicate and the last
    // contact has no entity. The unknown band xyz does not stop entity 100 from scoring, because
    // the band is not part of the key.
    EXPECT_EQ(r.evaluation.score, 3u);
    EXPECT_EQ(r.worked_score, 3u);
    EXPECT_EQ(r.confirmed_score, 3u);
    EXPECT_EQ(r.exclusions,
              (std::map<std::string, std::uint64_t>{{"duplicate scoring key", 1}, {"missing or invalid DXCC", 1}}));
    // Entities come in byte order of their number as text: 1, 100, 291. The entry for 291 names
    // A1A, the contact that scored, and not its duplicate D1D.
    ASSERT_EQ(r.entities.size(), 3u);
    EXPECT_EQ(r.entities[0], (Entity{"1", "B1B", "160m", "CW", "2024-05-01T10:00:00Z"}));
    EXPECT_EQ(r.entities[1].dxcc, "100");
    EXPECT_EQ(r.entities[2].call, "A1A");
    ASSERT_EQ(r.bands.size(), 3u);
    EXPECT_EQ(r.bands[0], (BandResult{"160m", 1, 1, 1, 1}));
    EXPECT_EQ(r.bands[1], (BandResult{"20m", 1, 1, 1, 2}));  // the duplicate counts as a contact
    EXPECT_EQ(r.bands[2].band, "xyz");
    ASSERT_TRUE(r.grid);
    EXPECT_EQ(r.grid->bands, (std::vector<std::string>{"160m", "80m", "40m", "20m", "17m", "15m", "12m", "10m", "6m"}));
    EXPECT_EQ(r.grid->rows.size(), 3u);  // the worked values, in byte order; xyz is no column
    EXPECT_EQ(json::to_compact(r.grid->rows[2]), R"({"value":"291","confirmed":["20m"],"other":[],"worked":[]})");
    // A cell lists the contacts behind it, duplicates included, so 291 on 20m holds contacts 1 and
    // 4. Entity 100 has no cell, since its band is no column of the grid.
    const std::vector<GridContacts> cells = {{"1", "160m", {id_of(2)}}, {"291", "20m", {id_of(1), id_of(4)}}};
    EXPECT_EQ(r.grid->contacts, cells);
    EXPECT_FALSE(r.completion);
}

TEST(AwardReport, ScoresCountedThreeWays) {
    // The key is entity and band together, so the four contacts below make four different keys
    // although two of them share entity 230.
    rules::RulePack pack = counting_pack({Field::dxcc, Field::band});
    pack.filter.confirmed_only = true;
    pack.filter.credit = {model::Channel::lotw};
    const Program program = program_of(pack);
    const std::vector<model::QsoView> views = {
        view(1, dx("A1A", "291", "20m", {{"LOTW_QSL_RCVD", "Y"}})),
        view(2, dx("B1B", "230", "20m", {{"QSL_RCVD", "Y"}})),  // paper only
        view(3, dx("C1C", "230", "40m")),                       // a QRZ confirmation
        view(4, dx("D1D", "100", "40m")),                       // worked only
    };
    set_message_language(1);
    // The third contact has no confirmation in its own fields. It counts as confirmed through this
    // map, which ties its id to a source label.
    const Report r = report_of(program, views, {{id_of(3), {"QRZ"}}});
    // One key has the credited LoTW confirmation. Paper and QRZ raise the confirmed score to 3,
    // and the contact without any confirmation brings the worked score to 4.
    EXPECT_EQ(r.evaluation.score, 1u);
    EXPECT_EQ(r.confirmed_score, 3u);
    EXPECT_EQ(r.worked_score, 4u);
    // The paper and QRZ contacts are set aside under the same reason as the unconfirmed one,
    // because neither channel is credited by this pack.
    EXPECT_EQ(r.exclusions.at("no recorded confirmation"), 3u);
    ASSERT_TRUE(r.grid);
    // Each row gives the value, then the bands with credited, other and no confirmation. Bands
    // follow the column order of the grid, so 230 lists 40m before 20m although 20m was logged
    // first.
    const std::vector<GridRow> rows = {
        {"100", {}, {}, {"40m"}}, {"230", {}, {"40m", "20m"}, {}}, {"291", {"20m"}, {}, {}}};
    EXPECT_EQ(json::to_compact(r.grid->rows), json::to_compact(rows));
    EXPECT_EQ(r.grid->label, "Entity");
    // The label is fixed when the report is built, so the same log has to be evaluated again to
    // get it in the other language.
    set_message_language(0);
    EXPECT_EQ(report_of(program, views).grid->label, "Podmiot");
}

TEST(AwardReport, StationAndCompletion) {
    rules::RulePack pack = counting_pack({Field::remote_reference});
    pack.reference_program = "POTA";
    model::Qso mine = qso("A1A"), other = qso("B1B"), unscored = qso("C1C", "40m");
    mine.references = {{"POTA", "K-0001", model::Side::remote}};
    other.references = {{"POTA", "K-0002", model::Side::remote}};
    // This contact belongs to another station. A program with no station counts it and reaches 3
    // units; the one for SP5ABC leaves it out and reaches 2.
    other.station_callsign = "SP5XYZ";
    // The lower-case program name still matches, so K-9999 scores, but the catalog does not list
    // it and it ends up among the unknown. K-0003 is on the local side and is ignored while the
    // pack counts remote references.
    unscored.references = {{"pota", "K-9999", model::Side::remote}, {"POTA", "K-0003", model::Side::local}};
    unscored.band = "40m";
    catalog::Catalog parks{"zudererodi/1", "parks", "Parks", "POTA", 1, "", {}};
    // The first code is written in small letters with a trailing space and must still match
    // K-0001. The last entry is marked retired.
    parks.entries = {{"k-0001 ", "First", "K", false}, {"K-0002", "", "K", false}, {"K-0003", "", "", true}};
    const auto lookup = [&](std::string_view p) -> std::optional<catalog::Catalog> {
        if (p == "POTA") return parks;
        return std::nullopt;
    };
    const std::vector<model::QsoView> views = {view(1, mine), view(2, other), view(3, unscored)};
    const Report all = report_of(program_of(pack), views, {}, lookup);
    EXPECT_EQ(all.evaluation.units, 3u);
    const Report station = report_of(program_of(pack, "SP5ABC"), views, {}, lookup);
    EXPECT_EQ(station.evaluation.units, 2u);
    ASSERT_TRUE(station.completion);
    const catalog::Completion& c = *station.completion;
    EXPECT_EQ(c.held, (std::vector<catalog::Entry>{parks.entries[0]}));  // as the catalog writes it
    EXPECT_EQ(c.missing, (std::vector<catalog::Entry>{parks.entries[1]}));
    EXPECT_EQ(c.unknown, std::vector<std::string>{"K-9999"});
    EXPECT_TRUE(c.retired.empty());  // K-0003 is a local reference of a hunter
    // Group K has two entries, K-0001 and K-0002, and one of them is held. The retired entry has
    // an empty group and adds nothing here.
    EXPECT_EQ(c.groups, (std::vector<catalog::GroupCompletion>{{"K", 2, 1}}));
    EXPECT_FALSE(station.grid);
    // An activator is credited for local references, so K-0003 now counts, and the catalog's mark
    // puts it in the retired list.
    pack.role = rules::Role::activator;
    pack.format = "darered/3";
    EXPECT_EQ(report_of(program_of(pack, "SP5ABC"), views, {}, lookup).completion->retired,
              std::vector<catalog::Entry>{parks.entries[2]});
}

TEST(AwardReport, CountedFieldValues) {
    rules::RulePack pack = fixture_pack("cq_zones");
    const Program program = program_of(pack);
    const std::vector<model::QsoView> views = {
        view(1, qso("A1A", "20m", "CW", "2024-05-01T10:00:00Z", {{"CQZ", "14"}, {"QSL_RCVD", "Y"}})),
        view(2, qso("B1B", "2m", "CW", "2024-05-01T10:00:00Z", {{"CQZ", "05"}})),
    };
    const Report r = report_of(program, views);
    ASSERT_TRUE(r.completion);
    // No catalog is passed, so this completion comes from the values listed in the pack itself,
    // and its id is derived from the pack.
    EXPECT_EQ(r.completion->catalog_id, "worked-all-zones.values");
    EXPECT_EQ(r.completion->total, 40u);
    // Both zones were worked, but only the contact in zone 14 has a confirmation, so one of the 40
    // is held.
    EXPECT_EQ(r.completion->held_total, 1u);
    ASSERT_TRUE(r.grid);
    EXPECT_EQ(r.grid->label, "CQ zone");
    EXPECT_FALSE(r.grid->dxcc);
    EXPECT_EQ(r.grid->bands.size(), 10u);  // 2m joins the nine
    // All 40 listed values get a row, worked or not, unlike the entity grid, which shows worked
    // values. Zone 5 is therefore at index 4 and zone 14 at index 13.
    EXPECT_EQ(r.grid->rows.size(), 40u);
    // The log says 05 and the row says 5: the logged value is matched to the listed one without
    // its leading zero.
    EXPECT_EQ(r.grid->rows[4], (GridRow{"5", {}, {}, {"2m"}}));
    EXPECT_EQ(r.grid->rows[13], (GridRow{"14", {"20m"}, {}, {}}));
}

// Band names are not case-sensitive: a log written with capital bands, or
// with both spellings, counts as the same log in small letters, under packs
// that list their bands in either case.
TEST(AwardReport, BandsInCapitalsCountAlike) {
    rules::RulePack filtered = fixture_pack("dxcc_mixed");
    filtered.filter.bands = {"40M", "20m", "6m"};
    const std::vector<std::string> bands = {"160m", "80m", "40m", "20m", "15m", "10m", "6m", "2m"};
    const std::vector<std::string> entities = {"230", "269", "291", "339", "100"};
    const auto log = [&](const std::function<std::string(const std::string&, std::size_t)>& written) {
        std::vector<model::QsoView> views;
        // Entities repeat every 5 contacts and bands every 8, so the pairs repeat after 40:
        // contact 40 has the entity and band of contact 0, and the last 20 are repeats. Two
        // contacts in three carry a LoTW confirmation, which keeps the confirmed and worked scores
        // apart.
        for (std::uint16_t i = 0; i < 60; ++i) {
            model::Qso q = dx("DL" + std::to_string(i) + "XYZ", entities[i % 5], written(bands[i % 8], i));
            if (i % 3 != 0) q.fields["LOTW_QSL_RCVD"] = "Y";
            views.push_back(view(static_cast<std::uint16_t>(i + 1), std::move(q)));
        }
        return views;
    };
    const auto small = log([](const std::string& band, std::size_t) { return band; });
    const auto capitals = log([](const std::string& band, std::size_t) { return text::ascii_upper(band); });
    // Even numbers get capitals and a leading space, odd ones stay as they are. Since i and i % 8
    // are even together, 160m is in capitals each time and 80m in small letters each time.
    const auto mixed =
        log([](const std::string& band, std::size_t i) { return i % 2 ? band : " " + text::ascii_upper(band); });
    for (const std::string name : {"dxcc_band_slots", "filtered"}) {
        SCOPED_TRACE(name);
        // The name filtered is no fixture: it picks the pack changed above, whose own band list
        // mixes 40M with small letters.
        const Program program = program_of(name == "filtered" ? filtered : fixture_pack(name));
        const Report expected = report_of(program, small);
        // Without these two checks the comparisons below would also pass if every report came out
        // empty.
        EXPECT_GT(expected.evaluation.units, 0u);
        EXPECT_GT(expected.confirmed_score, 0u);
        for (const auto* other : {&capitals, &mixed}) {
            const Report r = report_of(program, *other);
            EXPECT_EQ(r.evaluation.units, expected.evaluation.units);
            EXPECT_EQ(r.evaluation.score, expected.evaluation.score);
            // Contact ids depend on the position in the log and not on the band text, so the
            // included and excluded lists can be compared directly between the logs.
            EXPECT_EQ(r.evaluation.included, expected.evaluation.included);
            EXPECT_EQ(r.evaluation.excluded, expected.evaluation.excluded);
            EXPECT_EQ(r.confirmed_score, expected.confirmed_score);
            EXPECT_EQ(r.worked_score, expected.worked_score);
            EXPECT_EQ(r.bands, expected.bands);
            // This has to stop the test on a mismatch, because the next lines read the expected
            // grid whenever the other report has one.
            ASSERT_EQ(r.grid.has_value(), expected.grid.has_value());
            if (r.grid) {
                EXPECT_EQ(json::to_compact(*r.grid), json::to_compact(*expected.grid));
            }
        }
    }
}

TEST(AwardReport, Failures) {
    rules::RulePack pack = counting_pack({Field::remote_call});
    Program signed_program = program_of(pack);
    signed_program.signed_ = rules::SignedRulePack{pack, std::string(64, '0'), std::string(128, '0')};
    // The log is empty in both cases, so the error must come from the program and not from a
    // contact.
    EXPECT_THROW(report_of(signed_program, {}), Error);
    Program unsigned_program = program_of(pack);
    // The version changes after the digest was taken, so the digest no longer belongs to these
    // rules, besides the version being 0.
    unsigned_program.rules.version = 0;
    EXPECT_THROW(report_of(unsigned_program, {}), Error);
}

TEST(ReportJson, ShapesOfBothForms) {
    Report r;
    r.program = program_of(counting_pack({Field::dxcc}));
    r.evaluation.excluded.set(id_of(1), "deleted");
    r.exclusions["deleted"] = 1;
    const json::Value value = json::to_value(r);
    std::vector<std::string> keys;
    for (const json::Member& m : value.members()) keys.push_back(m.key);
    // Members are written in alphabetical order. An empty completion stays in the text as null,
    // while an empty grid is left out altogether, as the next checks show.
    EXPECT_EQ(keys, (std::vector<std::string>{"bands", "calculated_at", "completion", "confirmed_score", "entities",
                                              "evaluation", "exclusions", "log_digest", "program", "target", "warnings",
                                              "worked_score"}));
    EXPECT_TRUE(value.find("completion")->is_null());
    const std::string text = json::to_compact(r);
    EXPECT_EQ(text.find("\"grid\""), std::string::npos);
    EXPECT_NE(text.find("\"excluded\":{\"00000000-0000-4000-8000-000000000001\":\"deleted\"}"), std::string::npos);
    // Reading back must give an equal report, first without a grid and then with one, since the
    // missing member and the filled one take different paths.
    EXPECT_EQ(read_report(text), r);
    r.grid = Grid{"Entity", {"20m"}, {{"291", {"20m"}, {}, {}}}, true, {{"291", "20m", {id_of(2)}}}};
    EXPECT_EQ(read_report(json::to_compact(r)), r);

    // Readers skip unknown members and take the defaults.
    std::string lean = json::to_compact(r);
    // Position 1 is just after the opening brace, so the extra members come first and the reader
    // has to skip them before it meets one it knows.
    lean.insert(1, "\"stale\":true,\"last_result\":null,");
    EXPECT_EQ(read_report(lean), r);
    // A row may lack the other list, which is then empty, but not the worked list. In the same way
    // a band result without its confirmed score reads as 0.
    const auto row = json::from_text<GridRow>(R"({"value":"1","confirmed":[],"worked":["20m"]})");
    EXPECT_TRUE(row.other.empty());
    EXPECT_THROW(json::from_text<GridRow>(R"({"value":"1","confirmed":[]})"), Error);
    EXPECT_EQ(json::from_text<BandResult>(R"({"band":"20m","score":1,"worked_score":2,"qso_count":3})").confirmed_score,
              0u);
    EXPECT_THROW(json::from_text<BandResult>(R"(["20m",1])"), Error);
}

// Counts of set-aside contacts are machine-word counts, scores and the
// target 64-bit numbers: each reader names its own type.
TEST(ReportJson, CountsNameTheirType) {
    Report r;
    r.program = program_of(counting_pack({Field::dxcc}));
    r.target = 7;
    r.exclusions["deleted"] = 1;
    const std::string text = json::to_compact(r);
    // Each call starts again from the unchanged text, so the cases do not build on one another. If
    // the searched piece is missing, the check reports it and replace then throws, so no case can
    // run on unchanged text.
    const auto with = [&](std::string_view from, std::string_view to) {
        std::string changed = text;
        const auto at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return changed.replace(at, from.size(), to);
    };
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {with(R"("exclusions":{"deleted":1})", R"("exclusions":{"deleted":-1})"),
         "invalid value: integer `-1`, expected usize"},
        {with(R"("exclusions":{"deleted":1})", R"("exclusions":{"deleted":1.5})"),
         "invalid type: floating point `1.5`, expected usize"},
        {with(R"("exclusions":{"deleted":1})", R"("exclusions":{"deleted":"1"})"),
         "invalid type: string \"1\", expected usize"},
        {with(R"("target":7)", R"("target":-1)"), "invalid value: integer `-1`, expected u64"},
        {with(R"("target":7)", R"("target":1.5)"), "invalid type: floating point `1.5`, expected u64"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(testing_support::read_error_of([&] { read_report(c.text); }), c.error) << c.text;
    // A repeated key is accepted and the later value wins: 2 then 3 reads as 3, not as 5 and not
    // as an error.
    EXPECT_EQ(read_report(with(R"("exclusions":{"deleted":1})", R"("exclusions":{"deleted":2,"deleted":3})"))
                  .exclusions.at("deleted"),
              3u);
}

TEST(CompactReport, CutsListsKeepsTotals) {
    Report r;
    catalog::Completion c;
    // The lists are chosen around the limit of 200: 250 missing entries have to be cut, 200 held
    // ones just fit. The first entries are kept in order, so the last missing one left is K-199.
    for (int i = 0; i < 250; ++i) c.missing.push_back({"K-" + std::to_string(i), "", "", false});
    for (int i = 0; i < 200; ++i) c.held.push_back({"H-" + std::to_string(i), "", "", false});
    c.missing_total = 250;
    c.held_total = 3;  // raised to the list's length
    r.completion = c;
    r.evaluation.included = {id_of(1)};
    r.evaluation.excluded.set(id_of(2), "deleted");
    r.exclusions["deleted"] = 1;
    const Report once = compact_report(r);
    EXPECT_EQ(once.completion->missing.size(), 200u);
    EXPECT_EQ(once.completion->missing.back().code, "K-199");
    EXPECT_EQ(once.completion->missing_total, 250u);
    EXPECT_EQ(once.completion->held.size(), 200u);
    EXPECT_EQ(once.completion->held_total, 200u);
    // The lists by contact are dropped, while the counts by reason stay, so the short report can
    // still say why contacts were set aside.
    EXPECT_TRUE(once.evaluation.included.empty());
    EXPECT_TRUE(once.evaluation.excluded.empty());
    EXPECT_EQ(once.exclusions, r.exclusions);
    // Shortening twice changes nothing more. In particular the missing total stays 250 and does
    // not fall to the 200 entries that are left.
    EXPECT_EQ(compact_report(once), once);
}

TEST(CompletionPage, QueryAndPaging) {
    Report r;
    catalog::Completion c;
    c.held = {{"sp-0001", "Kampinos", "SP", false},
              {"SP-0002", "Straße Park", "", false},
              {"DL-0003", "Strasse", "Kampinos", false}};
    for (int i = 0; i < 1500; ++i) c.missing.push_back({"M-" + std::to_string(i), "", "", false});
    r.completion = c;
    const auto codes = [](const CompletionPage& page) {
        std::vector<std::string> out;
        for (const catalog::Entry& e : page.entries) out.push_back(e.code);
        return out;
    };
    // The query is trimmed and compared without regard to case, so it finds both sp-0001 and
    // SP-0002 by their codes.
    EXPECT_EQ(codes(completion_page(r, false, "  sp ", 0, 10)), (std::vector<std::string>{"sp-0001", "SP-0002"}));
    // DL-0003 has this word as its group and is not found, so the search does not look at groups.
    EXPECT_EQ(codes(completion_page(r, false, "kampinos", 0, 10)), std::vector<std::string>{"sp-0001"});
    // Case folding turns ß into ss, so the query also finds the name spelled Strasse.
    EXPECT_EQ(codes(completion_page(r, false, "straße", 0, 10)), (std::vector<std::string>{"SP-0002", "DL-0003"}));
    // The second argument picks the missing list when true and the held list when false. A page is
    // capped at 1000 entries whatever the caller asks, but the total still counts every match.
    const CompletionPage capped = completion_page(r, true, "", 0, 5000);
    EXPECT_EQ(capped.entries.size(), 1000u);
    EXPECT_EQ(capped.total, 1500u);
    // An offset equal to the length gives an empty page, not an error, and a page that starts at
    // 1498 holds just the two entries left.
    EXPECT_TRUE(completion_page(r, true, "", 1500, 10).entries.empty());
    EXPECT_EQ(codes(completion_page(r, true, "", 1498, 10)), (std::vector<std::string>{"M-1498", "M-1499"}));
    // The reply as the page has always read it.
    EXPECT_EQ(json::write_compact(json::to_value(completion_page(r, false, "kampinos", 0, 1))),
              R"({"entries":[{"code":"sp-0001","group":"SP","name":"Kampinos"}],"total":1})");
    // A report without a completion answers with an empty page and total 0, whatever the query and
    // offset.
    r.completion.reset();
    EXPECT_EQ(json::write_compact(json::to_value(completion_page(r, true, "x", 3, 3))), R"({"entries":[],"total":0})");
}

}  // namespace
}  // namespace korvale::programs
