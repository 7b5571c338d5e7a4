#include "model/operating.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvale::model {
namespace {

TEST(OperatingHelpers, ListValuesAndLocatorCase) {
    EXPECT_EQ(split_list_value(" IC-7300; FT-991 ,ic-7300,, ;x"), (std::vector<std::string>{"IC-7300", "FT-991", "x"}));
    EXPECT_TRUE(split_list_value("").empty());
    const std::vector<std::pair<std::string, std::string>> grids{
        {"jo90", "JO90"}, {"joAB", "JOAB"}, {"jo90AB", "JO90ab"}, {"JO90AB12CD", "JO90ab12cd"}, {"", ""}, {"j", "J"}, {"éo90AB", "éO90ab"}};
    for (const auto& [in, out] : grids) EXPECT_EQ(normalize_grid_case(in), out) << in;
}

Operating station_with_radio() {
    Operating op;
    op.band = "20m";
    op.my_rig = "ic-7300";
    op.equipment = {RadioEquipment{"IC-7300", "100",
                                   {Antenna{"A", {"20M", "40m"}}, Antenna{"B", {}}, Antenna{"C", {"10m"}}}}};
    return op;
}

TEST(PickEquipmentChoice, AntennaFollowsRadioAndBand) {
    Operating op = station_with_radio();
    op.my_antenna = "old";
    pick_equipment_choice(op);
    EXPECT_EQ(op.antenna_choices, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(op.my_antenna, "");  // two candidates: no automatic choice

    op = station_with_radio();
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

}  // namespace
}  // namespace korvale::model
