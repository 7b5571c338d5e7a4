#pragma once
// The rig control settings: the default rigctld endpoint, one named
// endpoint per radio, and whether the program may retune the radio. The
// readers check JSON types only; every text is kept as read.
#include <cstdint>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace korvale::model::rig {

struct Radio {
    std::string name;
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const Radio&) const = default;
};

// A missing key takes the value of the default record (the one built here).
struct Preferences {
    bool enabled = false;
    std::string host = "127.0.0.1";
    std::uint16_t port = 4532;
    std::vector<Radio> radios;
    bool tune = false;  // the program may send frequency and mode
    bool operator==(const Preferences&) const = default;
};

inline Preferences default_hamlib_settings() { return Preferences{}; }

constexpr auto json_record(json::type_t<Radio>) {
    return json::record<Radio>("Radio", json::field("name", &Radio::name), json::field("host", &Radio::host),
                               json::field("port", &Radio::port));
}
constexpr auto json_record(json::type_t<Preferences>) {
    return json::record<Preferences>(
        "Preferences", json::defaulted("enabled", &Preferences::enabled), json::defaulted("host", &Preferences::host),
        json::defaulted("port", &Preferences::port), json::defaulted("radios", &Preferences::radios).omit_if_empty(),
        json::defaulted("tune", &Preferences::tune).omit_if_false());
}

}  // namespace korvale::model::rig
