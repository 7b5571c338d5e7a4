#pragma once
// The rig control settings: the default rigctld endpoint, one named
// endpoint per radio, and whether the program may retune the radio. The
// readers check JSON types only; every text is kept as read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace korvale::hamlib_io::rig {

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

// The rig worker's view of the radio; only written.
struct Status {
    bool polling = false;
    bool connected = false;
    std::optional<std::uint64_t> frequency_hz;
    std::optional<std::string> rig_mode;
    std::optional<std::int64_t> read_at;  // Unix seconds of the last read
    std::optional<std::string> error;
    std::optional<std::string> address;
    std::optional<bool> split;
    std::optional<std::uint64_t> split_tx_hz;
    bool operator==(const Status&) const = default;
};

constexpr auto json_record(json::type_t<Radio>) {
    return json::record<Radio>("Radio", json::field("name", &Radio::name), json::field("host", &Radio::host),
                               json::field("port", &Radio::port));
}
constexpr auto json_record(json::type_t<Preferences>) {
    return json::record<Preferences>("Preferences", json::defaulted("enabled", &Preferences::enabled),
                                     json::defaulted("host", &Preferences::host),
                                     json::defaulted("port", &Preferences::port),
                                     json::defaulted("radios", &Preferences::radios).omit_if_empty(),
                                     json::defaulted("tune", &Preferences::tune).omit_if_false());
}

// split and split_tx_hz are left out when the radio gave none.
constexpr auto json_record(json::type_t<Status>) {
    return json::record<Status>(
        "Status", json::field("polling", &Status::polling), json::field("connected", &Status::connected),
        json::optional("frequency_hz", &Status::frequency_hz), json::optional("rig_mode", &Status::rig_mode),
        json::optional("read_at", &Status::read_at), json::optional("error", &Status::error),
        json::optional("address", &Status::address), json::optional("split", &Status::split).omit_if_none(),
        json::optional("split_tx_hz", &Status::split_tx_hz).omit_if_none());
}

}  // namespace korvale::hamlib_io::rig
