#pragma once
// What the rotor worker last read from rotctld.
#include <optional>
#include <string>

#include "json/json.hpp"

namespace korvale::hamlib_client::rotor {

// A turn that rotctld took and did not answer in time: it may still be
// carried out, so its target stays known even when the connection is lost
// meanwhile.
struct UnansweredTurn {
    double target = 0;
    double commanded_azimuth = 0;
    bool operator==(const UnansweredTurn&) const = default;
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
    // Kept for the worker and the turns; the front end does not see them.
    std::optional<double> commanded_azimuth;  // as last sent, may lie outside 0 to 360
    double elevation = 0;                     // sent back with every turn
    // Shown again as the turn under way at the next position read.
    std::optional<UnansweredTurn> unanswered_turn;
    bool operator==(const Status&) const = default;
};

constexpr auto json_record(json::type_t<Status>) {
    return json::record<Status>("Status", json::field("polling", &Status::polling),
                                json::field("connected", &Status::connected),
                                json::optional("azimuth", &Status::azimuth), json::optional("target", &Status::target),
                                json::optional("model", &Status::model), json::optional("error", &Status::error),
                                json::optional("address", &Status::address), json::optional("min_az", &Status::min_az),
                                json::optional("max_az", &Status::max_az));
}

}  // namespace korvale::hamlib_client::rotor
