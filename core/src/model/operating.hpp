#pragma once
// The station settings in force while contacts are logged: the check every
// stored context passes, the choice of radio and antenna, and the station
// fields a contact takes from them. All of it is pure.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "model/qso.hpp"

namespace korvale::model {

struct Antenna {
    std::string name;
    std::vector<std::string> bands;  // empty: every band
    bool operator==(const Antenna&) const = default;
};

struct RadioEquipment {
    std::string name;
    std::string power;
    std::vector<Antenna> antennas;
    bool operator==(const RadioEquipment&) const = default;
};

struct Operating {
    std::string station_callsign;
    std::string operator_;  // "operator" on the wire
    std::string my_gridsquare;
    std::string band;
    std::string mode;
    std::string submode;
    std::optional<std::uint64_t> frequency_hz;
    std::vector<Reference> references;  // the station's own, side local
    std::string contest_id;
    std::uint32_t serial = 0;
    std::string tx_pwr;
    std::string my_rig;      // a list text without equipment
    std::string my_antenna;  // a list text without equipment
    std::string my_city;
    std::string my_name;
    std::string my_country;
    std::string my_dxcc;
    std::vector<std::string> rig_choices;
    std::vector<std::string> antenna_choices;
    std::vector<RadioEquipment> equipment;
    bool antenna_manual = false;
    bool antenna_custom = false;
    bool rig_custom = false;
    std::string icon;
    bool operator==(const Operating&) const = default;
};

// The items of a text separated by ',' or ';': trimmed, empty ones dropped,
// ASCII case-insensitive repeats dropped.
std::vector<std::string> split_list_value(std::string_view text);

// Upper-cases the first two characters and lower-cases the 5th and 6th (and
// every such pair further on) of a locator; the rest stays.
std::string normalize_grid_case(std::string_view locator);

// The antennas that serve the band, in list order.
std::vector<Antenna> antennas_for_band(const std::vector<Antenna>& antennas, std::string_view band);

// Chooses the antenna for the chosen radio and band.
void pick_equipment_choice(Operating& operating);

// The first broken rule of a context, in the fixed English words of the
// table in core/tests/model/operating_test.cpp (ValidateOperating); the
// context is not changed.
std::expected<void, Error> validate_operating(const Operating& operating);

// Resets the choices as when a profile is taken into use: with equipment
// the first radio, its power and its antenna for the band; without, the
// first item of each list.
void operating_equipment_choices(Operating& operating);

// The equipment of a context; without an equipment list, one radio per
// radio name with the context's power and every antenna name.
std::vector<RadioEquipment> operating_equipment_list(const Operating& operating);

// The radio or antenna text a contact records: the operator's own text
// whole (trimmed), else the first item of the list text.
std::string chosen_equipment(std::string_view value, bool custom);

// Fills what the contact lacks of the station description (operator,
// locator, the context's own references, TX_PWR, MY_RIG, MY_ANTENNA,
// MY_CITY, MY_NAME, MY_COUNTRY, MY_DXCC) and never changes a value that is
// not blank. True when the contact changed.
bool operating_to_adif_fields(const Operating& operating, Qso& qso);

}  // namespace korvale::model
