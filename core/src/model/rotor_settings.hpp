#pragma once
// The rotator's settings and the partial records the front end changes
// them with. The readers check JSON types and ranges only;
// validate_rotor_preferences checks the content before settings are stored.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "json/json.hpp"
#include "model/launch.hpp"

namespace korvale::model::rotor {

// Where rotctld runs: on this computer (the program may launch it) or
// elsewhere (only polled).
enum class RotorConnection { local, external };

// A missing key takes the value of the default record (the one built here).
struct Preferences {
    bool enabled = false;
    std::optional<RotorConnection> connection;  // absent until the operator chooses
    std::string host = "127.0.0.1";
    std::uint16_t port = 4533;
    std::optional<std::int16_t> min_az;
    std::optional<std::int16_t> max_az;
    std::optional<std::uint16_t> park_azimuth;
    bool park_on_exit = false;
    std::vector<std::string> antennas;  // the station's antennas this rotator turns
    bool operator==(const Preferences&) const = default;
};

inline Preferences default_rotor_settings() { return Preferences{}; }

// The connection part of the settings, from the rotator set-up.
struct Configuration {
    RotorConnection connection = RotorConnection::local;
    std::string host;
    std::uint16_t port = 0;
    std::optional<std::int16_t> min_az;
    std::optional<std::int16_t> max_az;
    std::optional<Launch> launch;
    bool operator==(const Configuration&) const = default;
};

struct Parking {
    std::optional<std::uint16_t> azimuth;
    bool on_exit = false;
    bool operator==(const Parking&) const = default;
};

// External rotators, and local ones at 127.0.0.1, localhost, ::1 or [::1]
// (trimmed, ASCII case ignored); an absent connection counts as local.
bool rotor_host_is_local(const Preferences& preferences);

// The first broken rule, in the current message language: address, local
// address, azimuth limits, parking range, parking required.
std::expected<void, Error> validate_rotor_preferences(const Preferences& preferences);

constexpr auto json_enum(json::type_t<RotorConnection>) {
    return json::enumeration<RotorConnection>(
        {{RotorConnection::local, "local"}, {RotorConnection::external, "external"}});
}

constexpr auto json_record(json::type_t<Preferences>) {
    return json::record<Preferences>(
        "Preferences", json::defaulted("enabled", &Preferences::enabled),
        json::defaulted("connection", &Preferences::connection).omit_if_none(),
        json::defaulted("host", &Preferences::host), json::defaulted("port", &Preferences::port),
        json::defaulted("min_az", &Preferences::min_az), json::defaulted("max_az", &Preferences::max_az),
        json::defaulted("park_azimuth", &Preferences::park_azimuth),
        json::defaulted("park_on_exit", &Preferences::park_on_exit),
        json::defaulted("antennas", &Preferences::antennas).omit_if_empty());
}
constexpr auto json_record(json::type_t<Configuration>) {
    return json::record<Configuration>(
        "Configuration", json::field("connection", &Configuration::connection),
        json::field("host", &Configuration::host), json::field("port", &Configuration::port),
        json::optional("min_az", &Configuration::min_az), json::optional("max_az", &Configuration::max_az),
        json::optional("launch", &Configuration::launch));
}
constexpr auto json_record(json::type_t<Parking>) {
    return json::record<Parking>("Parking", json::optional("azimuth", &Parking::azimuth),
                                 json::field("on_exit", &Parking::on_exit));
}
}  // namespace korvale::model::rotor
