/*
 * Small hand-built inputs lead from a list of programs to the contact being logged. A contest id
 * picks a program's logging rules, those rules turn the received exchange into zone fields, and
 * contacts are then reduced to worked keys, grid marks and activation counts. The tests build
 * their own packs and contacts, so no state passes from one to the next. Several expectations are
 * whole JSON texts, which makes the spelling and order of the output part of what is checked.
 */
#include "programs/applied.hpp"

#include <gtest/gtest.h>

#include "programs/grid.hpp"
#include "support/contacts.hpp"

namespace korvale::programs {
namespace {

using namespace testing;
using rules::Field;

// Logging is filled by position, with the contest id first and the received part last; reordering
// its members changes what this builds.
Program contest_program(std::string name, std::string contest_id, bool active) {
    Program p;
    p.rules = counting_pack({Field::remote_call});
    p.rules.name = std::move(name);
    p.rules.logging = rules::Logging{
        std::move(contest_id), std::nullopt, {rules::ExchangePart::cq_zone}, rules::ExchangePart::cq_zone};
    p.active = active;
    return p;
}

TEST(FindProgram, FirstActiveMatchIgnoringCase) {
    // The inactive a is passed over although its id matches, and the search text is trimmed before
    // it is compared.
    const std::vector<Program> list = {contest_program("a", "CQ-WW-CW", false), contest_program("b", "CQ-WW-CW", true),
                                       contest_program("c", "CQ-WW-CW", true)};
    const auto found = find_program_ignore_case(list, "  cq-ww-cw ");
    ASSERT_TRUE(found);
    EXPECT_EQ(found, list[1].rules.logging);
    // An empty search text finds nothing, and neither does an id that no program has.
    EXPECT_FALSE(find_program_ignore_case(list, ""));
    EXPECT_FALSE(find_program_ignore_case(list, "CQ-WW-SSB"));
}

TEST(ApplyProgramExchange, ZonesFromTheEntityAndTheExchange) {
    rules::Logging cq{"CQ-WW-CW",
                      std::nullopt,
                      {rules::ExchangePart::cq_zone, rules::ExchangePart::itu_zone},
                      rules::ExchangePart::cq_zone};
    rules::Logging itu = cq;
    itu.received = rules::ExchangePart::itu_zone;
    // A zone is stored only when the trimmed text is a whole number from 1 to 40 for CQ or up to
    // 90 for ITU, and it is stored without padding: 05 becomes 5 and +14 becomes 14, while 5a, a
    // bare plus and 0 leave the field unset. Only the zone named by received is written from the
    // exchange.
    const struct {
        const rules::Logging* rules;
        const char* received;
        const char* cqz;  // "" when left unset
        const char* ituz;
    } cases[] = {
        {&cq, " 05 ", "5", ""}, {&cq, "41", "", ""},    {&cq, "0", "", ""},     {&cq, "+", "", ""},
        {&cq, "5a", "", ""},    {&cq, "+14", "14", ""}, {&itu, "90", "", "90"}, {&itu, "91", "", ""},
    };
    for (const auto& c : cases) {
        model::Qso q = qso("DL1XYZ", "20m", "CW", "2024-05-01T10:00:00Z", {{"SRX_STRING", c.received}});
        apply_program_exchange(*c.rules, q);
        const auto value = [&](const char* f) { return q.fields.contains(f) ? q.fields.at(f) : std::string(); };
        EXPECT_EQ(value("CQZ"), c.cqz) << c.received;
        EXPECT_EQ(value("ITUZ"), c.ituz) << c.received;
        EXPECT_EQ(value("MY_CQ_ZONE"), "15");  // SP5ABC: Poland
        EXPECT_EQ(value("MY_ITU_ZONE"), "28");
    }
    // A zone already in the contact is kept, so 14 stays where the station's entity would give 15.
    // One made of spaces counts as missing and is filled with 28.
    model::Qso kept = qso("DL1XYZ", "20m", "CW", "2024-05-01T10:00:00Z", {{"MY_CQ_ZONE", "14"}, {"MY_ITU_ZONE", "  "}});
    kept.station_callsign = "SP5ABC";
    apply_program_exchange(cq, kept);
    EXPECT_EQ(kept.fields.at("MY_CQ_ZONE"), "14");
    EXPECT_EQ(kept.fields.at("MY_ITU_ZONE"), "28");
}

TEST(ContactWorkedKey, Parts) {
    // The call is trimmed and put in capitals, and usb becomes SSB. The FT8 submode has no effect
    // beside it.
    model::Qso q = qso(" dl1xyz ", "20m", " usb ");
    q.submode = "FT8";
    // Two codes remain of these five references: k-2 and K-2 fold into one, the local K-9 and the
    // WWFF code drop out, and the rest is sorted.
    q.references = {{"pota", "k-2", model::Side::remote},
                    {"POTA", "K-1", model::Side::remote},
                    {"POTA", "K-2", model::Side::remote},
                    {"POTA", "K-9", model::Side::local},
                    {"WWFF", "K-3", model::Side::remote}};
    // An empty field list asks for all parts, references included. A list with fields leaves the
    // unnamed parts blank, though the call stays in.
    EXPECT_EQ(contact_worked_key(q, "POTA", {}), (WorkedKey{"DL1XYZ", "20m", "SSB", {"K-1", "K-2"}}));
    // Under MFSK the submode names the mode, so the key says FT8. Once the submode is cleared, the
    // mode itself is used.
    q.mode = "mfsk";
    const Field band_mode[] = {Field::band, Field::mode};
    EXPECT_EQ(contact_worked_key(q, "POTA", band_mode), (WorkedKey{"DL1XYZ", "20m", "FT8", {}}));
    q.submode.clear();
    const Field mode_only[] = {Field::mode};
    EXPECT_EQ(contact_worked_key(q, "POTA", mode_only), (WorkedKey{"DL1XYZ", "", "MFSK", {}}));
}

TEST(BuildGrid, ColumnsRowsAndCells) {
    GridTallies t;
    t.result_bands = {"20m", "2M"};
    t.credited = {{"291", "20m"}};
    t.confirmed = {{"291", "20m"}, {"230", "40m"}};
    // A value marked in several tallies shows only in the strongest list, as 291 on 20m does. For
    // 230, 40m is confirmed but not credited and goes to other, while 15m and 10M are merely
    // worked. Values compare exactly, so Ab gives the row ab nothing.
    t.worked = {{"291", "20m"}, {"230", "40m"}, {"230", "15m"}, {"230", "10M"}, {"230", "23cm"}, {"Ab", "20m"}};
    t.contacts = {{{"230", "15M"}, {id_of(1)}}, {{"230", "23cm"}, {id_of(2)}}, {{"999", "20m"}, {id_of(3)}}};
    const GridAxis axis{"Entity", {"291", "230", "ab", "7"}, true};
    Grid g = build_grid(t, axis);
    // Without filter bands, nine fixed columns are widened by the bands that have results: 2M
    // joins as 2m, and 20m is already there.
    EXPECT_EQ(g.bands, (std::vector<std::string>{"160m", "80m", "40m", "20m", "17m", "15m", "12m", "10m", "6m", "2m"}));
    EXPECT_EQ(json::to_compact(g.rows), R"([{"value":"291","confirmed":["20m"],"other":[],"worked":[]},)"
                                        R"({"value":"230","confirmed":[],"other":["40m"],"worked":["15m","10m"]},)"
                                        R"({"value":"ab","confirmed":[],"other":[],"worked":[]},)"
                                        R"({"value":"7","confirmed":[],"other":[],"worked":[]}])");
    // A cell needs a column but not a row: 999 is missing from the axis and still lists its
    // contact, while the one on 23cm is dropped.
    EXPECT_EQ(json::to_compact(g.contacts),
              R"([{"value":"230","band":"15m","ids":["00000000-0000-4000-8000-000000000001"]},)"
              R"({"value":"999","band":"20m","ids":["00000000-0000-4000-8000-000000000003"]}])");
    // Tallies handed over give the same grid.
    EXPECT_EQ(build_grid(GridTallies(t), axis), g);
    // Filter bands replace the default columns. The marks and contacts on other bands go with
    // them, so 291 keeps its row with three empty lists.
    t.filter_bands = {"2M", "70cm"};
    g = build_grid(t, axis);
    EXPECT_EQ(g.bands, (std::vector<std::string>{"2m", "70cm"}));
    EXPECT_TRUE(g.contacts.empty());
    EXPECT_EQ(json::to_compact(g.rows[0]), R"({"value":"291","confirmed":[],"other":[],"worked":[]})");
}

TEST(ActivationProgress, CountsEachActivationKeyOnceAgainstTheActivatorTarget) {
    Program activator;
    activator.rules = counting_pack({Field::remote_call});
    activator.rules.role = rules::Role::activator;
    activator.rules.reference_program = "POTA";
    // The pack scores by call alone, but its activation key is call and band. DL1XYZ on 20m and
    // 40m therefore counts 2, where the scoring key would give 1.
    activator.rules.requirements = rules::Requirements{10, {}, {Field::remote_call, Field::band}};
    activator.active = true;
    Program off = activator;
    // Standing first with a target of 99, the inactive copy would show in the result if it were
    // not skipped.
    off.active = false;
    off.rules.requirements->minimum_score = 99;
    const std::vector<Program> list = {off, activator};

    const auto at_park = [](std::string call, std::string band, std::string code) {
        model::Qso q = qso(std::move(call), std::move(band));
        q.references = {{"pota", std::move(code), model::Side::local}};
        return q;
    };
    const model::Qso contacts[] = {at_park("DL1XYZ", "20m", "K-1"), at_park("DL1XYZ", "20m", "k-1"),
                                   at_park("DL1XYZ", "40m", "K-1"), at_park("OK1ABC", "20m", "K-2")};
    std::vector<const model::Qso*> today;
    for (const model::Qso& q : contacts) today.push_back(&q);
    // k-1 and K-1 are the same park, and the K-2 contact belongs to another. The WWFF entry shares
    // the code but not the program, so it gets 0.
    const std::vector<model::Reference> own = {{"pota", "K-1", model::Side::local},
                                               {"WWFF", "K-1", model::Side::local}};
    // The same call twice on one band is one key; a program nobody runs has no target.
    EXPECT_EQ(json::write_compact(json::to_value(activation_progress(list, own, today))),
              R"([{"code":"K-1","count":2,"program":"pota","target":10},)"
              R"({"code":"K-1","count":0,"program":"WWFF","target":null}])");
}

}  // namespace
}  // namespace korvale::programs
