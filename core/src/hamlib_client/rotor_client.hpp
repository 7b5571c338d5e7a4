#pragma once
// What the program says to rotctld: identify the rotator with its azimuth
// range, read the position, turn, stop and park.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/threads.hpp"
#include "hamlib_client/line_exchange.hpp"
#include "hamlib_client/rotor_status.hpp"
#include "model/rotor_settings.hpp"

namespace korvale::hamlib_client {

struct RotorIdentity {
    std::optional<std::pair<double, double>> limits;  // only when min < max
    std::string name;
};

struct RotorPosition {
    double azimuth = 0;
    double elevation = 0;
};

std::string check_rotctld_rprt(HamlibConnection& connection);
std::vector<std::string> read_rotctld_reply(HamlibConnection& connection, std::string_view command);
RotorIdentity read_rotor_limits(std::string_view host, std::uint16_t port);
// The identity with its limits; whatever keeps them from being known (no
// answer, a refusal, a reply without a usable range, a closed connection)
// is "The rotator does not turn until rotctld reports its rotation range:
// {reason}".
RotorIdentity read_known_rotor_limits(std::string_view host, std::uint16_t port);
RotorPosition read_rotor_position(HamlibConnection& connection);
// Each opens a connection of its own; the status gives the limits and
// elevation and records the turn. A turn with no limits in the status asks
// rotctld for them first and refuses while they cannot be known; a bearing
// outside them is refused before anything is sent. A turn rotctld took and
// did not answer in time is unconfirmed; the status follows it all the same.
Sent turn_rotor(const model::rotor::Preferences& preferences, double bearing, Guarded<rotor::Status>& status);
void stop_rotor(const model::rotor::Preferences& preferences, Guarded<rotor::Status>& status);
Sent park_rotor(const model::rotor::Preferences& preferences, Guarded<rotor::Status>& status);

// The bearing as 0 up to, not including, 360.
double reduce_bearing(double bearing);
// The azimuth a turn sends for a bearing within the limits (min, max); none
// when the bearing lies outside them however it is turned.
std::optional<double> rotor_command_azimuth(double bearing, std::optional<std::pair<double, double>> limits);

bool set_rotor_connection_state(Guarded<rotor::Status>& status, std::optional<std::string> error, bool connected);

}  // namespace korvale::hamlib_client
