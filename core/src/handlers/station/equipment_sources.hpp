#pragma once
// The equipment sources of a logbook: one record per live preset with the
// logbook's radio connections, offered so that the operator can copy a
// profile's station equipment (and, if wanted, the connections) from any
// logbook on this computer.
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "model/hardware.hpp"
#include "model/operating.hpp"
#include "model/operating_json.hpp"
#include "model/preset.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

struct EquipmentSource {
    std::string logbook;  // the logbook's id
    std::string logbook_name;
    Uuid profile;  // the preset's id
    std::string profile_name;
    std::vector<model::RadioEquipment> equipment;
    std::string tx_pwr;
    std::string my_antenna;
    model::Hardware hardware;  // the same for every preset of a logbook
    bool operator==(const EquipmentSource&) const = default;
};

// Written in declaration order (json::to_tree), as the equipment_sources
// command answers.
constexpr auto json_record(json::type_t<EquipmentSource>) {
    return json::record<EquipmentSource>(
        "EquipmentSource", json::field("logbook", &EquipmentSource::logbook),
        json::field("logbook_name", &EquipmentSource::logbook_name), json::field("profile", &EquipmentSource::profile),
        json::field("profile_name", &EquipmentSource::profile_name),
        json::field("equipment", &EquipmentSource::equipment), json::field("tx_pwr", &EquipmentSource::tx_pwr),
        json::field("my_antenna", &EquipmentSource::my_antenna), json::field("hardware", &EquipmentSource::hardware));
}

// One source per preset, in the presets' order: the preset's own equipment,
// power and antenna text, with the logbook's id, name and connections.
std::vector<EquipmentSource> equipment_sources_from_presets(const std::vector<model::Preset>& presets,
                                                            std::string_view logbook, std::string_view logbook_name,
                                                            const model::Hardware& hardware);

// The sources of the session's logbook; none while it is not ready. An
// unnamed radio launch shows under the name the rig settings would give it
// (name_unnamed_launch); nothing is written. Read errors pass up unchanged.
std::vector<EquipmentSource> equipment_sources_of(session::Session& session, std::string_view logbook_id);

}  // namespace korvale::handlers
