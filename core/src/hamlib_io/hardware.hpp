#pragma once
// The radio connections of one logbook in one record: the rig settings with
// the launches of its radios, and the rotator settings with the launch of
// its daemon. The store keeps its four members as separate meta values.
#include <optional>
#include <vector>

#include "hamlib/launch.hpp"
#include "hamlib_io/rig_settings.hpp"
#include "hamlib_io/rotor_settings.hpp"
#include "json/json.hpp"

namespace korvale::hamlib_io {

struct Hardware {
    rig::Preferences rig;
    std::vector<hamlib::RadioLaunch> rig_launch;
    rotor::Preferences rotor;
    std::optional<hamlib::Launch> rotor_launch;  // written as null when none
    bool operator==(const Hardware&) const = default;
};

constexpr auto json_record(json::type_t<Hardware>) {
    return json::record<Hardware>("Hardware", json::field("rig", &Hardware::rig),
                                  json::field("rig_launch", &Hardware::rig_launch),
                                  json::field("rotor", &Hardware::rotor),
                                  json::optional("rotor_launch", &Hardware::rotor_launch));
}

}  // namespace korvale::hamlib_io
