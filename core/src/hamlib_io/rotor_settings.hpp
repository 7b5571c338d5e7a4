#pragma once
// The rotator's settings, the partial records the front end changes them
// with, and its live status. The readers check JSON types and ranges only;
// validate_rotor_preferences checks the content before settings are stored.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "hamlib/launch.hpp"
#include "json/json.hpp"

namespace korvale::hamlib_io::rotor {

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
    std::optional<hamlib::Launch> launch;
    bool operator==(const Configuration&) const = default;
};

struct Parking {
    std::optional<std::uint16_t> azimuth;
    bool on_exit = false;
    bool operator==(const Parking&) const = default;
};

// The worker's view of the rotator; only written.
struct Status {
    bool polling = false;
    bool connected = false;
    std::optional<double> azimuth;  // 0 to 360
    std::optional<double> target;   // the turn under way
    std::optional<std::string> model;
    std::optional<std::string> error;
    std::optional<std::string> address;  // trimmed host ":" port
    std::optional<double> min_az;        // as rotctld reports them
    std::optional<double> max_az;
    bool operator==(const Status&) const = default;
};

// External rotators, and local ones at 127.0.0.1, localhost, ::1 or [::1]
// (trimmed, ASCII case ignored); an absent connection counts as local.
bool rotor_host_is_local(const Preferences& preferences);

// The first broken rule, in the current message language: address, local
// address, azimuth limits, parking range, parking required.
std::expected<void, Error> validate_rotor_preferences(const Preferences& preferences);

constexpr auto json_enum(json::type_t<RotorConnection>) {
    return json::enumeration<RotorConnection>({{RotorConnection::local, "local"}, {RotorConnection::external, "external"}});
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
constexpr auto json_record(json::type_t<Status>) {
    return json::record<Status>("Status", json::field("polling", &Status::polling),
                                json::field("connected", &Status::connected),
                                json::optional("azimuth", &Status::azimuth), json::optional("target", &Status::target),
                                json::optional("model", &Status::model), json::optional("error", &Status::error),
                                json::optional("address", &Status::address), json::optional("min_az", &Status::min_az),
                                json::optional("max_az", &Status::max_az));
}

}  // namespace korvale::hamlib_io::rotor
