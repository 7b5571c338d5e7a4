#pragma once
// How the program starts a Hamlib daemon for a radio or the rotator. The
// readers check JSON types only; validate_radio_launch checks the content.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "json/json.hpp"

namespace korvale::model {

struct Launch {
    bool enabled = false;     // the program starts and watches the daemon
    std::uint32_t model = 0;  // Hamlib model number; 0: none chosen
    std::string device;       // the serial port, used trimmed
    std::uint32_t speed = 0;  // baud; 0 leaves it to the daemon
    bool operator==(const Launch&) const = default;
};

// The launch of one named radio of the rig settings.
struct RadioLaunch {
    std::string radio;
    Launch launch;
    bool operator==(const RadioLaunch&) const = default;
};

enum class HamlibTool { rig, rotor };

// Model chosen, a usable port, a known speed; `enabled` is not looked at.
// Messages in the current language.
std::expected<void, Error> validate_radio_launch(const Launch& launch);

constexpr auto json_record(json::type_t<Launch>) {
    return json::record<Launch>("Launch", json::field("enabled", &Launch::enabled),
                                json::field("model", &Launch::model), json::field("device", &Launch::device),
                                json::defaulted("speed", &Launch::speed));
}
constexpr auto json_record(json::type_t<RadioLaunch>) {
    return json::record<RadioLaunch>("RadioLaunch", json::field("radio", &RadioLaunch::radio),
                                     json::field("launch", &RadioLaunch::launch));
}
constexpr auto json_enum(json::type_t<HamlibTool>) {
    return json::enumeration<HamlibTool>({{HamlibTool::rig, "rig"}, {HamlibTool::rotor, "rotor"}});
}
}  // namespace korvale::model
