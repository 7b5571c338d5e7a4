/*
 * Describes the station settings to the JSON layer as constexpr tables that pair each key with a
 * struct member. The tables nest: an Operating holds a list of radios, and each radio a list of
 * antennas. Each function takes a json::type_t of its struct, which lets argument-dependent lookup
 * find it in this namespace, so it should stay beside the type it describes.
 */
#pragma once
// JSON form of the station settings: the stored current settings, presets,
// drafts, requests and the log-entry digest.
#include "json/json.hpp"
#include "model/operating.hpp"
#include "model/qso_json.hpp"

namespace korvale::model {

// The key texts are the stored form: a member can be renamed freely, but a changed key no longer
// matches settings already written.
constexpr auto json_record(json::type_t<Antenna>) {
    return json::record<Antenna>("Antenna",  //
                                 json::defaulted("name", &Antenna::name), json::defaulted("bands", &Antenna::bands));
}

// Power is a text member, so it is carried as the operator typed it and not as a JSON number.
constexpr auto json_record(json::type_t<RadioEquipment>) {
    return json::record<RadioEquipment>("RadioEquipment",  //
                                        json::defaulted("name", &RadioEquipment::name),
                                        json::defaulted("power", &RadioEquipment::power),
                                        json::defaulted("antennas", &RadioEquipment::antennas));
}

// The key "operator" maps to operator_, because the plain word is reserved in C++. Leaving out
// unset members keeps them from affecting the canonical text, so dropping an omit rule would
// change that text, and a digest over it, for settings that never used the member.
constexpr auto json_record(json::type_t<Operating>) {
    // Every key may be absent; the last ten are written only when set.
    return json::record<Operating>(
        "Operating",  //
        json::defaulted("station_callsign", &Operating::station_callsign),
        json::defaulted("operator", &Operating::operator_), json::defaulted("my_gridsquare", &Operating::my_gridsquare),
        json::defaulted("band", &Operating::band), json::defaulted("mode", &Operating::mode),
        json::defaulted("submode", &Operating::submode), json::defaulted("frequency_hz", &Operating::frequency_hz),
        json::defaulted("references", &Operating::references), json::defaulted("contest_id", &Operating::contest_id),
        json::defaulted("serial", &Operating::serial), json::defaulted("tx_pwr", &Operating::tx_pwr),
        json::defaulted("my_rig", &Operating::my_rig), json::defaulted("my_antenna", &Operating::my_antenna),
        json::defaulted("my_city", &Operating::my_city),
        json::defaulted("my_name", &Operating::my_name).omit_if_empty(),
        json::defaulted("my_country", &Operating::my_country).omit_if_empty(),
        json::defaulted("my_dxcc", &Operating::my_dxcc).omit_if_empty(),
        json::defaulted("rig_choices", &Operating::rig_choices).omit_if_empty(),
        json::defaulted("antenna_choices", &Operating::antenna_choices).omit_if_empty(),
        json::defaulted("equipment", &Operating::equipment).omit_if_empty(),
        json::defaulted("antenna_manual", &Operating::antenna_manual).omit_if_false(),
        json::defaulted("antenna_custom", &Operating::antenna_custom).omit_if_false(),
        json::defaulted("rig_custom", &Operating::rig_custom).omit_if_false(),
        json::defaulted("icon", &Operating::icon).omit_if_empty());
}

}  // namespace korvale::model
