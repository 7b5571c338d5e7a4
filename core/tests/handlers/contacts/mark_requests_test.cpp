/*
 * Pins down how spots are matched against logged contacts: turning a spot into a probe contact,
 * counting contacts per reference code, and deciding the worked-before, worked-today and
 * per-program marks. Small builders make contacts and wrap them as cache views, which the tests
 * feed to the index and map functions; the resulting lookups then go to the mark functions.
 * Several tests also compare compact JSON text, so key names and the form of the values are part
 * of what is held fixed.
 */
#include "handlers/contacts/mark_requests.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "model/change.hpp"

namespace korvale::handlers {
namespace {

using model::Side;

// Each view gets a fresh id and a single variant named "head" holding the contact, so two views
// built from equal contacts still count as two. The flags mark views that the counting code must
// pass over.
contact_cache::SharedView view_of(model::Qso q, bool deleted = false, bool conflict = false) {
    model::QsoView v;
    v.id = new_uuid_v4();
    v.deleted = deleted;
    v.conflict = conflict;
    v.variants.push_back({"head", Uuid{}, model::put_change(std::move(q))});
    return std::make_shared<const model::QsoView>(std::move(v));
}

model::Qso with_references(std::vector<model::Reference> references) {
    model::Qso q;
    q.references = std::move(references);
    return q;
}

TEST(SpotProbeContact, TakesTheSpotAndTheStationSettings) {
    model::Operating operating;
    operating.station_callsign = "SP5ABC";
    operating.operator_ = "SP5XYZ";
    operating.my_gridsquare = "KO02md";
    requests::SpotProbe spot{
        " sp9xyz/p ", " 20M ", "USB", std::nullopt, {{"pota", " us-0001 "}, {"SPFF", "SPFF-0001"}}};
    // Call and band are trimmed and brought to one case, and USB becomes mode SSB with submode
    // USB. Reference codes are trimmed and upper-cased, while the program keeps its spelling:
    // "pota" stays lower case.
    const model::Qso q = spot_probe_contact(spot, operating, "2025-03-01T12:34:56Z");
    EXPECT_EQ(q.station_callsign, "SP5ABC");
    EXPECT_EQ(q.operator_, "SP5XYZ");
    EXPECT_EQ(q.my_gridsquare, "KO02md");
    EXPECT_EQ(q.call, "SP9XYZ/P");
    EXPECT_EQ(q.band, "20m");
    EXPECT_EQ(q.mode, "SSB");
    EXPECT_EQ(q.submode, "USB");
    EXPECT_EQ(q.start_utc, "2025-03-01T12:34:56Z");
    EXPECT_EQ(q.frequency_hz, std::nullopt);
    EXPECT_EQ(q.references,
              (std::vector<model::Reference>{{"pota", "US-0001", Side::remote}, {"SPFF", "SPFF-0001", Side::remote}}));
    EXPECT_EQ(q.fields.at("DXCC"), "269");
    EXPECT_EQ(q.fields.at("CONT"), "EU");
    // The size check closes the set: DXCC, CONT, CQZ and ITUZ, with nothing else added.
    EXPECT_EQ(q.fields.size(), 4u);
    EXPECT_TRUE(q.fields.contains("CQZ") && q.fields.contains("ITUZ"));
}

TEST(SpotProbeContact, OnlyExactSidebandNamesBecomeSsb) {
    const model::Operating none;
    // Sideband names match by exact text, without trimming or case folding, so "usb" and " LSB"
    // pass through unchanged with an empty submode.
    for (const char* mode : {"usb", " LSB", "CW"}) {
        const model::Qso q = spot_probe_contact({"DL1AA", "40m", mode, 7'100'000, {}}, none, "t");
        EXPECT_EQ(q.mode, mode);
        EXPECT_EQ(q.submode, "");
        EXPECT_EQ(q.frequency_hz, 7'100'000u);
    }
    EXPECT_EQ(spot_probe_contact({"DL1AA", "40m", "LSB", {}, {}}, none, "t").submode, "LSB");
}

TEST(SpotReferenceIndex, CountsContactsPerCodeAndProgramFamily) {
    // The first view names one park twice in different spellings but counts once; the second
    // brings US-0001 to 2. The local-side, deleted and conflicting views add nothing.
    const std::vector<contact_cache::SharedView> views = {
        view_of(with_references({{"POTA", "us-0001", Side::remote}, {"pota", "US-0001", Side::remote}})),
        view_of(with_references({{"pota", " US-0001", Side::remote}, {"WWFF", "SPFF-0001", Side::remote}})),
        view_of(with_references({{"POTA", "US-0001", Side::local}})),
        view_of(with_references({{"POTA", "US-0001", Side::remote}}), true),
        view_of(with_references({{"POTA", "US-0001", Side::remote}}), false, true),
    };
    const SpotReferenceIndex index = spot_reference_index(views);
    EXPECT_EQ(index.at("US-0001").size(), 2u);

    // the reply's form as the page reads it: the code as asked
    EXPECT_EQ(json::write_compact(json::to_value(spot_reference_count({"pota", " us-0001 "}, index))),
              R"({"code":" us-0001 ","count":2,"program":"pota"})");
    // A contact logged under WWFF answers a question about SPFF, as both belong to one family. The
    // same code under SOTA finds nothing, so code alone is not enough.
    EXPECT_EQ(spot_reference_count({"SPFF", "spff-0001"}, index).count, 1u);
    EXPECT_EQ(spot_reference_count({"SOTA", "US-0001"}, index).count, 0u);
    EXPECT_EQ(spot_reference_count({"POTA", "US-0002"}, index).count, 0u);
}

model::Qso worked(std::string call, std::string band, std::string mode, std::string start) {
    model::Qso q;
    q.call = std::move(call);
    q.band = std::move(band);
    q.mode = std::move(mode);
    q.start_utc = std::move(start);
    return q;
}

TEST(SpotMarkOf, WorkedBeforeAndTodayByCallBandAndModeGroup) {
    // The two DL1AA contacts share one key once " 40M " is normalised. The older one comes last on
    // purpose of order: it must not clear the day's mark. A blank mode or band gives no entry,
    // which leaves 2 keys.
    const std::vector<contact_cache::SharedView> views = {
        view_of(worked("SP9XYZ", "20m", "CW", "2025-02-28T10:00:00Z")),
        view_of(worked("DL1AA", " 40M ", "SSB", "2025-03-01T08:00:00Z")),
        view_of(worked("DL1AA", "40m", "SSB", "2025-02-01T08:00:00Z")),
        view_of(worked("OK1AA", "20m", "", "2025-03-01T08:00:00Z")),
        view_of(worked("OK2AA", "  ", "CW", "2025-03-01T08:00:00Z")),
    };
    const WorkedMap map = spot_worked_map(views, "2025-03-01");
    EXPECT_EQ(map.size(), 2u);
    // Index, names and verdicts stay empty, so the flags below depend on the worked map alone.
    const SpotReferenceIndex index;
    const std::map<std::string, std::string> names;
    const auto mark = [&](requests::SpotProbe spot) { return spot_mark_of(spot, {}, map, names, index); };
    const auto flags = [&](requests::SpotProbe spot) {
        const SpotMark m = mark(std::move(spot));
        return std::pair{m.b4, m.today};
    };
    EXPECT_EQ(flags({"sp9xyz", "20m", "CW", {}, {}}), std::pair(true, false));
    EXPECT_EQ(flags({"SP9XYZ", " 20M ", "CW", {}, {}}), std::pair(true, false));
    EXPECT_EQ(flags({"SP9XYZ", "40m", "CW", {}, {}}), std::pair(false, false));
    // USB finds the contact logged as SSB because modes are compared by group.
    EXPECT_EQ(flags({"DL1AA", "40m", "USB", {}, {}}), std::pair(true, true));
    EXPECT_EQ(flags({"OK1AA", "20m", "", {}, {}}), std::pair(false, false));
    EXPECT_EQ(flags({"OK2AA", "", "CW", {}, {}}), std::pair(false, false));

    // A reference on the spot still gets its own mark when the index has no such code, with a
    // count of 0.
    const SpotMark m = mark({"DL1AA", "40m", "USB", {}, {{"POTA", "DE-0001"}}});
    ASSERT_EQ(m.marks.size(), 1u);
    EXPECT_EQ(m.marks[0].count, 0u);
}

TEST(SpotMarkOf, ProgramsGivingNewOrWaitAreNamedWithNeighbouringRepeatsDropped) {
    // a and b are neighbours with the same name, so WAE is listed once; f repeats it after DXCC
    // and is kept. The "done" verdict of e is left out, and so is x, which has no name.
    const std::vector<ProgramVerdict> verdicts = {{"a", "new"},  {"b", "new"}, {"c", "wait"}, {"d", "new"},
                                                  {"e", "done"}, {"f", "new"}, {"x", "new"}};
    const std::map<std::string, std::string> names = {{"a", "WAE"},  {"b", "WAE"},  {"c", "POTA"},
                                                      {"d", "DXCC"}, {"e", "IOTA"}, {"f", "WAE"}};
    const SpotMark m = spot_mark_of({"DL1AA", "40m", "CW", {}, {}}, verdicts, {}, names, {});
    EXPECT_EQ(m.new_in, (std::vector<std::string>{"WAE", "DXCC", "WAE"}));
    EXPECT_EQ(m.wait_in, std::vector<std::string>{"POTA"});
    EXPECT_EQ(json::write_compact(json::to_value(m)),
              R"({"b4":false,"marks":[],"new_in":["WAE","DXCC","WAE"],"today":false,"wait_in":["POTA"]})");
}

TEST(ReferenceMarkOf, CountsRemoteHoldersAcrossTheWwffFamilyAndTellsParkToPark) {
    // Only the first view counts, and once although it lists the park under both programs. The
    // others fail on side, deletion or program family.
    const std::vector<contact_cache::SharedView> views = {
        view_of(with_references({{"WWFF", "spff-0001", Side::remote}, {"SPFF", "SPFF-0001", Side::remote}})),
        view_of(with_references({{"SPFF", "SPFF-0001", Side::local}})),
        view_of(with_references({{"SPFF", "SPFF-0001", Side::remote}}), true),
        view_of(with_references({{"POTA", "SPFF-0001", Side::remote}})),
    };
    // Park to park needs an own reference on the local side in the same family: DLFF matches SPFF,
    // while the POTA entry is remote and so gives no match in the last check.
    const std::vector<model::Reference> own = {{"DLFF", "DLFF-0001", Side::local}, {"POTA", "X", Side::remote}};
    const ReferenceMark mark = reference_mark_of({"SPFF", "SPFF-0001", Side::remote}, views, own);
    EXPECT_EQ(json::write_compact(json::to_value(mark)),
              R"({"catalog":null,"code":"SPFF-0001","count":1,"new":false,"p2p":true,"program":"SPFF"})");
    const ReferenceMark fresh = reference_mark_of({"SOTA", "W7/AA-001", Side::remote}, views, own);
    EXPECT_TRUE(fresh.new_);
    EXPECT_FALSE(fresh.p2p);
    EXPECT_FALSE(reference_mark_of({"POTA", "SPFF-0001", Side::remote}, views, own).p2p);
}

}  // namespace
}  // namespace korvale::handlers
