/*
 * Covers the rules for a station's operating context: splitting typed lists, recasing locators,
 * narrowing antennas to the radio and band, validating the record, and copying its values into a
 * contact. The selection and copying functions change the object passed to them, so the tests set
 * up its state, call, and then inspect the same object. Validation instead reports the first
 * broken rule and leaves the record as it was.
 */
#include "model/operating.hpp"

#include <string>
#include <vector>

#include <functional>

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace korvale::model {
namespace {

// Both ; and , separate items. Items are trimmed, blank ones dropped, and of two that differ in
// case alone the first spelling stays, so ic-7300 gives way to IC-7300. In a locator the first
// four characters go to upper case and the rest to lower: JO90AB12CD becomes JO90ab12cd. The é
// passes through unchanged.
TEST(OperatingHelpers, ListValuesAndLocatorCase) {
    EXPECT_EQ(split_list_value(" IC-7300; FT-991 ,ic-7300,, ;x"), (std::vector<std::string>{"IC-7300", "FT-991", "x"}));
    EXPECT_TRUE(split_list_value("").empty());
    const std::vector<std::pair<std::string, std::string>> grids{
        {"jo90", "JO90"}, {"joAB", "JOAB"}, {"jo90AB", "JO90ab"}, {"JO90AB12CD", "JO90ab12cd"},
        {"", ""},         {"j", "J"},       {"éo90AB", "éO90ab"}};
    for (const auto& [in, out] : grids) EXPECT_EQ(normalize_grid_case(in), out) << in;
}

// On 20m the candidates are A, whose 20M matches without regard to case, and B, whose empty band
// list fits any band; C has 10m alone and falls out. my_rig differs in case from the radio's name,
// so the lookup of the radio must ignore case too.
Operating station_with_radio() {
    Operating op;
    op.band = "20m";
    op.my_rig = "ic-7300";
    op.equipment = {
        RadioEquipment{"IC-7300", "100", {Antenna{"A", {"20M", "40m"}}, Antenna{"B", {}}, Antenna{"C", {"10m"}}}}};
    return op;
}

// Candidates are worked out again from the radio and band on each call. A manual antenna stays if
// it equals a candidate exactly; otherwise a sole candidate is taken, and two leave the antenna
// empty.
TEST(PickEquipmentChoice, AntennaFollowsRadioAndBand) {
    Operating op = station_with_radio();
    op.my_antenna = "old";
    pick_equipment_choice(op);
    EXPECT_EQ(op.antenna_choices, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(op.my_antenna, "");  // two candidates: no automatic choice
    op = station_with_radio();
    op.band = " 20m ";  // a band as it was typed still finds its antennas
    pick_equipment_choice(op);
    EXPECT_EQ(op.antenna_choices, (std::vector<std::string>{"A", "B"}));

    op = station_with_radio();
    // Without B, A is the sole candidate on 20m and can be chosen automatically.
    op.equipment[0].antennas.erase(op.equipment[0].antennas.begin() + 1);
    op.antenna_manual = true;
    op.my_antenna = "a";  // exact comparison: not the candidate A
    pick_equipment_choice(op);
    EXPECT_EQ(op.my_antenna, "A");
    EXPECT_FALSE(op.antenna_manual);

    op = station_with_radio();
    op.antenna_manual = true;
    op.my_antenna = "B";
    pick_equipment_choice(op);
    EXPECT_EQ(op.my_antenna, "B");
    EXPECT_TRUE(op.antenna_manual);

    // FT-991 is not in the equipment, so there are no candidates and the earlier choices are
    // cleared. The antenna text and the manual flag survive when the antenna is marked custom and
    // are reset otherwise.
    for (const bool custom : {false, true}) {
        op = station_with_radio();
        op.my_rig = "FT-991";
        op.antenna_manual = true;
        op.antenna_custom = custom;
        op.my_antenna = "Loop";
        op.antenna_choices = {"x"};
        pick_equipment_choice(op);
        EXPECT_TRUE(op.antenna_choices.empty());
        EXPECT_EQ(op.my_antenna, custom ? "Loop" : "");
        EXPECT_EQ(op.antenna_manual, custom);
    }
}

// One row per rule of the check, in the check's order: each row breaks its
// rule on a context that passes every rule before it, and rows that pass
// say "ok". A context that breaks two rules reports the earlier one.
TEST(ValidateOperating, RefusesEachRuleInOrder) {
    using Change = std::function<void(Operating&)>;
    const auto radio = [](std::string name, std::string power = "") {
        return RadioEquipment{std::move(name), std::move(power), {}};
    };
    const auto antenna = [](std::string name, std::vector<std::string> bands = {}) {
        return Antenna{std::move(name), std::move(bands)};
    };
    // The number makes the names distinct, so a list can reach a count limit without tripping the
    // duplicate rule.
    const auto many = [](std::size_t n, const std::string& stem) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(stem + std::to_string(i));
        return out;
    };
    // Some limits are shown from both sides, such as 32 and 33 radios, or names of 128 and 129
    // bytes. U+0085 is a control character outside ASCII and is refused too. A DXCC may have a
    // plus sign and a leading zero, as in +0230, but no blank or letter. Of the locators, JO9 is
    // cut short and J091 has the digit zero where a letter belongs.
    const struct {
        const char* what;
        Change change;
        const char* expected;
    } cases[] = {
        {"empty context", [](Operating&) {}, "ok"},
        {"33 radios",
         [&](Operating& o) {
             for (auto& n : many(33, "R")) o.equipment.push_back(radio(n));
         },
         "too many radios"},
        {"32 radios",
         [&](Operating& o) {
             for (auto& n : many(32, "R")) o.equipment.push_back(radio(n));
         },
         "ok"},
        {"blank radio name", [&](Operating& o) { o.equipment = {radio("  ")}; }, "invalid or duplicate radio name"},
        {"leading blank", [&](Operating& o) { o.equipment = {radio(" IC-7300")}; }, "invalid or duplicate radio name"},
        {"comma", [&](Operating& o) { o.equipment = {radio("IC,7300")}; }, "invalid or duplicate radio name"},
        {"semicolon", [&](Operating& o) { o.equipment = {radio("IC;7300")}; }, "invalid or duplicate radio name"},
        {"control", [&](Operating& o) { o.equipment = {radio("IC\u00857300")}; }, "invalid or duplicate radio name"},
        {"129 bytes", [&](Operating& o) { o.equipment = {radio(std::string(129, 'R'))}; },
         "invalid or duplicate radio name"},
        {"128 bytes", [&](Operating& o) { o.equipment = {radio(std::string(128, 'R'))}; }, "ok"},
        {"case duplicate",
         [&](Operating& o) {
             o.equipment = {radio("IC-7300"), radio("ic-7300")};
         },
         "invalid or duplicate radio name"},
        {"power -5", [&](Operating& o) { o.equipment = {radio("R", "-5")}; }, "invalid radio power"},
        {"power 33 antennas after bad power",
         [&](Operating& o) {
             // The power and the antenna count are both wrong. The power is reported, so it is
             // checked before the radio's antennas.
             o.equipment = {radio("R", "x")};
             for (auto& n : many(33, "A")) o.equipment[0].antennas.push_back(antenna(n));
         },
         "invalid radio power"},
        {"33 antennas",
         [&](Operating& o) {
             o.equipment = {radio("R")};
             for (auto& n : many(33, "A")) o.equipment[0].antennas.push_back(antenna(n));
         },
         "too many antennas"},
        {"antenna duplicate",
         [&](Operating& o) {
             o.equipment = {radio("R")};
             o.equipment[0].antennas = {antenna("Dipole"), antenna("DIPOLE")};
         },
         "invalid or duplicate antenna name"},
        {"same antenna in two radios",
         [&](Operating& o) {
             o.equipment = {radio("R1"), radio("R2")};
             // Antenna names have to be unique within one radio, so two radios may share a name.
             o.equipment[0].antennas = {antenna("Dipole")};
             o.equipment[1].antennas = {antenna("Dipole")};
         },
         "ok"},
        {"band 21m",
         [&](Operating& o) {
             o.equipment = {radio("R")};
             o.equipment[0].antennas = {antenna("A", {"21m"})};
         },
         "invalid antenna band"},
        {"bands 20M, submm and a repeat",
         [&](Operating& o) {
             o.equipment = {radio("R")};
             // Bands match without regard to case, and a repeat such as 20M and 20m is accepted.
             o.equipment[0].antennas = {antenna("A", {"20M", "SUBMM", "20m"})};
         },
         "ok"},
        {"65 bands",
         [&](Operating& o) {
             o.equipment = {radio("R")};
             // Every entry is a valid band, so the length of the list is what breaks the rule; it
             // shares its message with an unknown band.
             o.equipment[0].antennas = {antenna("A", std::vector<std::string>(65, "20m"))};
         },
         "invalid antenna band"},
        {"33 rig items",
         [&](Operating& o) {
             // The text splits into R0 to R32, which is 33 distinct items; the trailing separator
             // adds none.
             for (auto& n : many(33, "R")) o.my_rig += n + ";";
         },
         "too many equipment choices"},
        {"33 antenna items",
         [&](Operating& o) {
             for (auto& n : many(33, "A")) o.my_antenna += n + ",";
         },
         "too many equipment choices"},
        {"33 rig choices", [&](Operating& o) { o.rig_choices = many(33, "R"); }, "invalid equipment list"},
        {"long antenna choice", [&](Operating& o) { o.antenna_choices = {std::string(129, 'A')}; },
         "invalid equipment list"},
        {"lower-case call", [](Operating& o) { o.station_callsign = "sp9abc"; },
         "callsigns must be uppercase ASCII, digits or /"},
        {"call with a blank", [](Operating& o) { o.station_callsign = "SP9 ABC"; },
         "callsigns must be uppercase ASCII, digits or /"},
        {"33-character operator", [](Operating& o) { o.operator_ = std::string(33, 'A'); },
         "callsigns must be uppercase ASCII, digits or /"},
        {"portable and listener calls",
         [](Operating& o) {
             o.station_callsign = "SP9ABC/P";
             // The hyphen of a listener call passes here, as does the slash in the station call.
             o.operator_ = "SP-1234";
         },
         "ok"},
        {"band", [](Operating& o) { o.band = std::string(17, 'b'); }, "invalid band"},
        {"mode", [](Operating& o) { o.mode = std::string(33, 'M'); }, "invalid mode"},
        {"submode", [](Operating& o) { o.submode = std::string(33, 'S'); }, "invalid submode"},
        {"contest", [](Operating& o) { o.contest_id = std::string(65, 'C'); }, "invalid contest identifier"},
        {"country", [](Operating& o) { o.my_country = std::string(129, 'C'); }, "station description is too long"},
        {"tx_pwr", [](Operating& o) { o.tx_pwr = std::string(129, '1'); }, "station description is too long"},
        {"33 references",
         [](Operating& o) {
             o.references.assign(33, Reference{"POTA", "SP-1", Side::local});
         },
         "too many references"},
        {"dxcc 1000", [](Operating& o) { o.my_dxcc = "1000"; }, "invalid station DXCC"},
        {"dxcc -1", [](Operating& o) { o.my_dxcc = "-1"; }, "invalid station DXCC"},
        {"dxcc +", [](Operating& o) { o.my_dxcc = "+"; }, "invalid station DXCC"},
        {"dxcc blank", [](Operating& o) { o.my_dxcc = " 230"; }, "invalid station DXCC"},
        {"dxcc 23a", [](Operating& o) { o.my_dxcc = "23a"; }, "invalid station DXCC"},
        {"dxcc +230 and 0230", [](Operating& o) { o.my_dxcc = "+0230"; }, "ok"},
        {"remote reference",
         [](Operating& o) {
             o.references = {{"POTA", "SP-0001", Side::remote}};
         },
         "an operating context holds this station's own references"},
        {"empty code",
         [](Operating& o) {
             o.references = {{"POTA", "", Side::local}};
         },
         "invalid reference"},
        {"grid JO9", [](Operating& o) { o.my_gridsquare = "JO9"; }, "invalid grid locator"},
        {"grid J091", [](Operating& o) { o.my_gridsquare = "J091"; }, "invalid grid locator"},
        {"grid JO91ab1x", [](Operating& o) { o.my_gridsquare = "JO91ab1x"; }, "invalid grid locator"},
        {"grid jo91ab and ZZ99", [](Operating& o) { o.my_gridsquare = "jo91ab"; }, "ok"},
        {"grid JO91AB12", [](Operating& o) { o.my_gridsquare = "ZZ99AB12"; }, "ok"},
        {"icon", [](Operating& o) { o.icon = "Home"; }, "unknown station mark"},
        {"icon portable", [](Operating& o) { o.icon = "portable"; }, "ok"},
        {"two broken rules",
         [](Operating& o) {
             // The icon is set first, but the callsign is checked earlier and its message wins.
             o.icon = "x";
             o.station_callsign = "x";
         },
         "callsigns must be uppercase ASCII, digits or /"},
    };
    for (const auto& c : cases) {
        Operating op;
        c.change(op);
        // Kept to show that validation does not normalise the record, for instance by recasing
        // jo91ab when it accepts it.
        const Operating before = op;
        const auto result = validate_operating(op);
        EXPECT_EQ(result ? std::string("ok") : std::string(result.error().what()), c.expected) << c.what;
        EXPECT_EQ(op, before) << c.what;
    }
}

// Power is empty or a finite decimal number not below zero, and 16 characters pass where 17 do
// not. An exponent, a plus sign and a point before or after the digits are accepted, and -0 counts
// as zero. The value 1e400 is beyond the range of a double. Blanks are not trimmed, so " 5" fails.
TEST(ValidateOperating, RadioPowerGrammar) {
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"100", true},
        {"0.5", true},
        {"1e2", true},
        {"0", true},
        {"-0", true},
        {".5", true},
        {"5.", true},
        {"+5", true},
        {"1E-2", true},
        {"-5", false},
        {"inf", false},
        {"NaN", false},
        {"infinity", false},
        {"1e400", false},
        {".", false},
        {"1e", false},
        {" 5", false},
        {"0x10", false},
        {"5W", false},
        {"1234567890123456", true},
        {"12345678901234567", false},
    };
    for (const auto& [power, ok] : cases) {
        Operating op;
        op.equipment = {RadioEquipment{"R", power, {}}};
        EXPECT_EQ(validate_operating(op).has_value(), ok) << power;
    }
}

// The choices have two sources. With equipment present, its radio names become the rig choices,
// the first radio is selected with its power, and the custom and manual flags are reset. Without
// equipment the typed lists are split instead, and the manual flag is kept.
TEST(OperatingEquipment, ChoicesAndList) {
    Operating op = station_with_radio();
    op.equipment.push_back(RadioEquipment{"FT-991", "50", {}});
    op.my_rig = "FT-991";
    op.tx_pwr = "5";
    op.rig_custom = op.antenna_custom = op.antenna_manual = true;
    operating_equipment_choices(op);
    EXPECT_EQ(op.rig_choices, (std::vector<std::string>{"IC-7300", "FT-991"}));
    // FT-991 was selected and is listed as well, yet the selection goes to the first radio, and
    // tx_pwr changes from 5 to that radio's 100.
    EXPECT_EQ(op.my_rig, "IC-7300");
    EXPECT_EQ(op.tx_pwr, "100");
    EXPECT_EQ(op.antenna_choices, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(op.rig_custom || op.antenna_custom || op.antenna_manual);
    EXPECT_EQ(operating_equipment_list(op), op.equipment);

    Operating list;
    list.my_rig = "IC-7300; FT-991";
    list.my_antenna = "Dipole, Vertical";
    list.tx_pwr = "100";
    list.antenna_manual = true;
    // Typed text does not say which antenna belongs to which radio, so both radios get both
    // antennas, without bands, and the shared power.
    const std::vector<RadioEquipment> expected{{"IC-7300", "100", {Antenna{"Dipole", {}}, Antenna{"Vertical", {}}}},
                                               {"FT-991", "100", {Antenna{"Dipole", {}}, Antenna{"Vertical", {}}}}};
    // Compared before operating_equipment_choices runs, because that call cuts my_rig down to a
    // single name.
    EXPECT_EQ(operating_equipment_list(list), expected);
    list.antenna_choices = {"Loop"};
    operating_equipment_choices(list);
    EXPECT_EQ(list.rig_choices, (std::vector<std::string>{"IC-7300", "FT-991"}));
    EXPECT_EQ(list.my_rig, "IC-7300");
    EXPECT_EQ(list.my_antenna, "Loop");  // choices already given stay
    EXPECT_TRUE(list.antenna_manual);
    EXPECT_EQ(list.tx_pwr, "100");
}

// A blank value in the contact counts as missing and is filled from the context, while a value
// already there stays. The result tells whether the contact was changed.
TEST(OperatingToAdifFields, FillsOnlyBlanks) {
    Operating op;
    op.operator_ = " sp5xyz ";
    op.my_gridsquare = " ko02md ";
    op.references = {{"POTA", "SP-0001", Side::local}, {"SOTA", "SP/BZ-001", Side::local}};
    op.tx_pwr = " 100 ";
    op.my_rig = "IC-7300; FT-991";
    op.my_antenna = "Dipole";
    op.my_city = "Warszawa";
    op.my_name = " Jan ";
    op.my_country = "Poland";
    op.my_dxcc = "269";

    Qso empty = testing::valid_qso();
    empty.operator_ = " ";
    empty.fields["TX_PWR"] = "  ";  // present but blank: replaced
    EXPECT_TRUE(operating_to_adif_fields(op, empty));
    // " sp5xyz " is trimmed and put in upper case; the locator below is trimmed too but gets
    // locator casing, so ko02md becomes KO02md.
    EXPECT_EQ(empty.operator_, "SP5XYZ");
    EXPECT_EQ(empty.my_gridsquare, "KO02md");
    EXPECT_EQ(empty.references.size(), 2u);
    // The whole map is compared, so an unexpected extra field fails as well. MY_RIG receives the
    // first radio of the typed list, not the list itself.
    const std::map<std::string, std::string> filled{
        {"MY_ANTENNA", "Dipole"}, {"MY_CITY", "Warszawa"}, {"MY_COUNTRY", "Poland"}, {"MY_DXCC", "269"},
        {"MY_NAME", "Jan"},       {"MY_RIG", "IC-7300"},   {"TX_PWR", "100"}};
    EXPECT_EQ(empty.fields, filled);

    Qso full = testing::valid_qso();
    full.my_gridsquare = "JO91";
    // The codes differ from those in the context, but a programme already present, compared
    // without regard to case, keeps another reference for it from being added.
    full.references = {{"pota", "SP-9999", Side::local}, {"sota", "X", Side::local}};
    full.fields = {{"MY_ANTENNA", "Yagi"}, {"MY_CITY", "Kraków"}, {"MY_COUNTRY", "PL"}, {"MY_DXCC", "1"},
                   {"MY_NAME", "Ewa"},     {"MY_RIG", "K3"},      {"TX_PWR", "5"}};
    const Qso unchanged = full;
    EXPECT_FALSE(operating_to_adif_fields(op, full));
    EXPECT_EQ(full, unchanged);

    // Equipment: the contact's radio picks the power and the antenna that
    // alone serves the contact's band.
    Operating gear;
    gear.equipment = {RadioEquipment{"IC-7300", "100", {Antenna{"Dipole", {}}}},
                      RadioEquipment{"FT-991", "50", {Antenna{"Beam", {"20m"}}, Antenna{"Loop", {"40m"}}}}};
    gear.my_rig = "IC-7300";
    gear.tx_pwr = "1";
    Qso second = testing::valid_qso();  // band 20m
    // The contact's own radio outranks the IC-7300 and the power of 1 in the context. The name
    // ft-991 finds FT-991 despite its case, which gives 50, and on 20m Beam is the one antenna
    // that fits, as Loop serves 40m. The contact keeps its own spelling of the radio.
    second.fields["MY_RIG"] = "ft-991";
    EXPECT_TRUE(operating_to_adif_fields(gear, second));
    EXPECT_EQ(second.fields["TX_PWR"], "50");
    EXPECT_EQ(second.fields["MY_RIG"], "ft-991");
    EXPECT_EQ(second.fields["MY_ANTENNA"], "Beam");
    EXPECT_EQ(second.band, "20m");
}

}  // namespace
}  // namespace korvale::model
