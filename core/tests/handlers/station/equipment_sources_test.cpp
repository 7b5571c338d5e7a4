// The equipment sources of one logbook over a real founded logbook: one per
// live preset with the logbook's connections, an unnamed radio launch shown
// under the name the rig settings would give it; and the naming rule itself
// as one table.
#include "handlers/station/equipment_sources.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "composition/session_services.hpp"
#include "composition/support/session_fixture.hpp"
#include "handlers/station/radio_names.hpp"
#include "logbooks/store.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/radio_connections.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/support/errors.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;
using store::testing::error_of;

// Every launch in these tests carries this same value, so a test can tell that naming a launch
// changed nothing but its radio name.
const model::Launch kLaunch{true, 1, "/dev/ttyUSB0", 9600};

std::vector<model::RadioLaunch> launches(const std::vector<std::string>& radios) {
    std::vector<model::RadioLaunch> out;
    for (const auto& radio : radios) out.push_back({radio, kLaunch});
    return out;
}

std::vector<std::string> radio_names(const std::vector<model::RadioLaunch>& launches) {
    std::vector<std::string> out;
    for (const auto& l : launches) out.push_back(l.radio);
    return out;
}

TEST(NameUnnamedLaunch, GivesTheFirstUnnamedLaunchTheFirstFreeName) {
    // Each row gives the launches' radio names before and after. In the first row the blank name
    // is passed over, " ic-7300 " equals the launch IC-7300 once trimmed and compared without
    // case, and "  FT-991 " is free, so it is given without its blanks.
    const struct {
        const char* what;
        std::vector<std::string> launches;
        // The names on offer, tried in this order; the first that is neither blank nor taken wins.
        std::vector<std::string> names;
        // Names already borne by Hamlib radios. In the third row " IC-7300 " trims to the first
        // item of "ic-7300; IC-705", so that whole name is skipped and KX3 is given.
        std::vector<std::string> hamlib_radios;
        std::vector<std::string> after;
    } cases[] = {
        {"a blank name, another launch's name in other case with blanks, then a free one",
         {"IC-7300", ""},
         {"  ", " ic-7300 ", "  FT-991 "},
         {},
         {"IC-7300", "FT-991"}},
        {"a name a Hamlib radio bears is skipped", {""}, {"ft-991", "IC-705"}, {"FT-991"}, {"IC-705"}},
        {"a Hamlib radio matches by its trimmed name and the name's first list item",
         {""},
         {"ic-7300; IC-705", "KX3"},
         {" IC-7300 "},
         {"KX3"}},
        {"only ASCII letters compare without case", {"Łączność", ""}, {"łączność"}, {}, {"Łączność", "łączność"}},
        {"Unicode white space is trimmed from the name given", {""}, {"\u00a0IC-705\u3000"}, {}, {"IC-705"}},
        {"blanks count as no name; only the first such launch is named", {" \t", ""}, {"A", "B"}, {}, {"A", ""}},
        {"nothing to name: every launch has a name", {"IC-7300"}, {"FT-991"}, {}, {"IC-7300"}},
        {"nothing to name: no launches", {}, {"FT-991"}, {}, {}},
        {"every name is skipped", {"A", ""}, {"", " a ", "B"}, {"b"}, {"A", ""}},
        {"no names", {""}, {}, {}, {""}},
    };
    for (const auto& c : cases) {
        model::rig::Preferences settings;
        for (const auto& name : c.hamlib_radios) settings.radios.push_back({name, "10.0.0.2", 4532});
        auto records = launches(c.launches);
        const bool changed = name_unnamed_launch(records, c.names, settings);
        EXPECT_EQ(radio_names(records), c.after) << c.what;
        // The return value must say whether a launch was named, so it is expected to be true
        // exactly in the rows where the names before and after differ.
        EXPECT_EQ(changed, c.after != c.launches) << c.what;
        for (const auto& record : records) EXPECT_EQ(record.launch, kLaunch) << c.what;
    }
}

// Builds a station whose radio text is rig. rig_custom marks that text as the operator's own,
// which decides whether the current station's text is cut into items or kept whole.
model::Operating station(std::string rig, bool rig_custom = false) {
    model::Operating o;
    o.station_callsign = "SP5ABC";
    o.band = "20m";
    o.mode = "SSB";
    o.my_rig = std::move(rig);
    o.rig_custom = rig_custom;
    return o;
}

class EquipmentSources : public testing::SessionTest {
protected:
    // Without an id, save_preset makes a new preset, and its id is returned for the tests to
    // compare.
    Uuid preset(std::string_view name, const model::Operating& operating) {
        store::Store s = open();
        return store::save_preset(s, std::nullopt, name, operating);
    }
};

TEST_F(EquipmentSources, RadioNamesComeFromTheStationThenEveryPresetRepeatsKept) {
    model::Operating home = station("FT-991, IC-705", true);  // a preset's own text is still cut into items
    home.rig_choices = {"KX3"};
    home.equipment = {{"IC-7300", "100", {}}};
    preset("Home", home);
    preset("Park", station("IC-705"));
    {
        model::Operating current = station("FT-991; KX3");
        current.rig_choices = {"FT-991"};
        current.equipment = {{"IC-9700", "50", {}}};
        store::Store s = open();
        store::save_operating(s.connection, current);
        // The station comes first: FT-991 and KX3 from its text, FT-991 from its choices, IC-9700
        // from its equipment. Home then gives FT-991, IC-705, KX3 and IC-7300 in the same order of
        // parts, and Park gives IC-705. That is 4 + 4 + 1 = 9 names, repeats included.
        EXPECT_EQ(radio_names_in_use(s), (std::vector<std::string>{"FT-991", "KX3", "FT-991", "IC-9700", "FT-991",
                                                                   "IC-705", "KX3", "IC-7300", "IC-705"}));
        // The operator's own radio text counts whole.
        store::save_operating(s.connection, station(" My rig, home made ", true));
        const auto names = radio_names_in_use(s);
        // Stops the test here if the list is empty, since front() on an empty vector is undefined.
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), " My rig, home made ");
    }
}

TEST_F(EquipmentSources, OnePerPresetWithTheLogbookAndItsConnections) {
    model::Hardware hardware;
    hardware.rig.enabled = true;
    hardware.rig.radios = {{"IC-7300", "10.0.0.2", 4533}};
    // The second launch has no radio name, and it is the one that must be shown under a borrowed
    // name.
    hardware.rig_launch = launches({"IC-7300", ""});
    hardware.rotor_launch = kLaunch;
    model::Operating home = station("IC-7300");
    home.tx_pwr = "100";
    home.equipment = {{"IC-7300", "100", {{"Yagi", {"20m"}}}}};
    model::Operating park = station("FT-991");
    park.tx_pwr = "5";
    park.my_antenna = "EFHW";
    // Park is saved before Home, yet Home is expected first in the sources, so the order does not
    // follow the order of saving.
    const Uuid park_id = preset("Park", park);
    const Uuid home_id = preset("Home", home);
    {
        store::Store s = open();
        store::save_radio_connections(s.connection, hardware);
        store::rename_logbook(s, "Field day");
    }

    const auto sources = equipment_sources_of(session(), "book-1");
    ASSERT_EQ(sources.size(), 2U);
    // The unnamed launch shows the first radio name free of a Hamlib radio
    // and of the other launch; the store keeps it unnamed.
    model::Hardware shown = hardware;
    // IC-7300 is both a Hamlib radio and the first launch, so it is passed over, and Park's FT-991
    // is the first free name.
    shown.rig_launch[1].radio = "FT-991";
    // The equipment, power and antenna come from each preset, while the name and the hardware
    // belong to the logbook and are the same in both sources.
    EXPECT_EQ(sources[0], (EquipmentSource{"book-1", "Field day", home_id, "Home", home.equipment, "100", "", shown}));
    EXPECT_EQ(sources[1], (EquipmentSource{"book-1", "Field day", park_id, "Park", {}, "5", "EFHW", shown}));
    {
        store::Store s = open();
        EXPECT_EQ(store::radio_connections(s.connection), hardware);
    }

    // The registry receives each in declaration order.
    const auto values = session().equipment_sources_of("book-1");
    ASSERT_EQ(values.size(), 2U);
    std::vector<std::string> keys;
    // The keys are collected in the order the object holds them, so a change in the order of the
    // fields fails the test as a missing field would.
    for (const auto& member : values[1].members()) keys.push_back(member.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"logbook", "logbook_name", "profile", "profile_name", "equipment",
                                              "tx_pwr", "my_antenna", "hardware"}));
    EXPECT_EQ(json::to_compact(values[1]),
              R"({"logbook":"book-1","logbook_name":"Field day","profile":")" + park_id.to_string() +
                  R"(","profile_name":"Park","equipment":[],"tx_pwr":"5","my_antenna":"EFHW","hardware":)" +
                  json::to_compact(shown) + "}");
}

TEST_F(EquipmentSources, ALogbookWithoutPresetsHasNone) {
    EXPECT_TRUE(equipment_sources_of(session(), "book-1").empty());
}

TEST_F(EquipmentSources, ReadErrorsPassUnchanged) {
    preset("Home", station("IC-7300"));
    std::string expected;
    {
        store::Store s = open();
        // The value is valid JSON but a number, not a list of launches, so it is stored without
        // trouble and fails only when it is read back.
        store::put_meta_json(s.connection, store::meta_key::rig_launch, "7");
        // The expected text is taken from the store's own failure, so this test does not depend on
        // its wording.
        expected = error_of([&] { store::radio_connections(s.connection); });
    }
    // Had the store accepted the value, both sides of the last comparison could be "no error" and
    // the test would prove nothing.
    ASSERT_NE(expected, "no error");
    EXPECT_EQ(error_of([&] { equipment_sources_of(session(), "book-1"); }), expected);
}

TEST_F(EquipmentSources, ALogbookThatIsNotReadyHasNoneAndAnUnreadableOneFails) {
    // This folder is never created before the session is made, so there is no database to read:
    // the answer is an empty list, not an error.
    const fs::path fresh = dir_.path() / "fresh";
    composition::HandledSession without_database(fresh, identities_.store);
    EXPECT_TRUE(equipment_sources_of(without_database, "fresh").empty());

    logbooks::init_store(fresh, "laptop", false, identities_.store);  // a device waiting to be paired in
    EXPECT_TRUE(equipment_sources_of(without_database, "fresh").empty());

    const fs::path broken = dir_.path() / "broken";
    fs::create_directories(broken);
    // The file bears the database's name, so the logbook counts as present but unreadable. Unlike
    // the two cases above, that must be an error and not an empty list.
    std::ofstream(broken / logbooks::kDatabaseFile) << "not a database at all, not even close to one";
    composition::HandledSession unreadable(broken, identities_.store);
    // Reading the logbook's name meets the same broken file, and its failure is the one the
    // sources must pass on.
    const std::string expected = error_of([&] { read_logbook_name(unreadable); });
    ASSERT_NE(expected, "no error");
    EXPECT_EQ(error_of([&] { equipment_sources_of(unreadable, "broken"); }), expected);
}

}  // namespace
}  // namespace korvale::handlers
