#pragma once
// The rows that help the operator fill a launch in: the daemon's model list
// and the computer's serial ports.
#include <cstdint>
#include <string>

#include "json/json.hpp"

namespace korvale::hamlib_daemons {

struct HamlibModel {
    std::uint32_t id = 0;
    std::string maker;
    std::string name;
    bool operator==(const HamlibModel&) const = default;
};

struct SerialPort {
    std::string device;
    std::string label;
    bool operator==(const SerialPort&) const = default;
};

constexpr auto json_record(json::type_t<HamlibModel>) {
    return json::record<HamlibModel>("HamlibModel", json::field("id", &HamlibModel::id),
                                     json::field("maker", &HamlibModel::maker),
                                     json::field("name", &HamlibModel::name));
}
constexpr auto json_record(json::type_t<SerialPort>) {
    return json::record<SerialPort>("SerialPort", json::field("device", &SerialPort::device),
                                    json::field("label", &SerialPort::label));
}

}  // namespace korvale::hamlib_daemons
