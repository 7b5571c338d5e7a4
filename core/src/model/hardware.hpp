#pragma once
// The radio connections of one logbook in one record: the rig settings with
// the launches of its radios, and the rotator settings with the launch of
// its daemon. The store keeps its four members as separate meta values.
#include <optional>
#include <vector>

#include "json/json.hpp"
#include "model/launch.hpp"
#include "model/rig_settings.hpp"
#include "model/rotor_settings.hpp"

namespace korvale::model {

struct Hardware {
    rig::Preferences rig;
    std::vector<RadioLaunch> rig_launch;
    rotor::Preferences rotor;
    std::optional<Launch> rotor_launch;  // written as null when none
    bool operator==(const Hardware&) const = default;
};

constexpr auto json_record(json::type_t<Hardware>) {
    return json::record<Hardware>(
        "Hardware", json::field("rig", &Hardware::rig), json::field("rig_launch", &Hardware::rig_launch),
        json::field("rotor", &Hardware::rotor), json::optional("rotor_launch", &Hardware::rotor_launch));
}

}  // namespace korvale::model
