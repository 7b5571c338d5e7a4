#pragma once
// What the rig worker last read from the radio.
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.hpp"

namespace korvale::hamlib_client::rig {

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

// split and split_tx_hz are left out when the radio gave none.
constexpr auto json_record(json::type_t<Status>) {
    return json::record<Status>(
        "Status", json::field("polling", &Status::polling), json::field("connected", &Status::connected),
        json::optional("frequency_hz", &Status::frequency_hz), json::optional("rig_mode", &Status::rig_mode),
        json::optional("read_at", &Status::read_at), json::optional("error", &Status::error),
        json::optional("address", &Status::address), json::optional("split", &Status::split).omit_if_none(),
        json::optional("split_tx_hz", &Status::split_tx_hz).omit_if_none());
}

}  // namespace korvale::hamlib_client::rig
