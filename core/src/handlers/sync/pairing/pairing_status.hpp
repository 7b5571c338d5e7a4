#pragma once
// The pairing window as the snapshot shows it: its code and addresses while
// it is open, the attempts left, and the device that waits or is asked.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "pairing/state.hpp"
#include "session/connection_state.hpp"

namespace korvale::handlers {

struct PairingStatus {
    std::optional<std::string> code;
    std::vector<std::string> addresses;
    std::uint8_t attempts_remaining = 5;
    std::optional<std::int64_t> open_seconds;
    std::optional<pairing::PendingPairing> pending;
    std::optional<pairing::PairingAsking> asking;
    std::optional<std::string> failed;
    bool operator==(const PairingStatus&) const = default;
};

// The pairing part of the connection state at a monotonic instant.
PairingStatus pairing_status(const session::ConnectionState& state, std::int64_t now_ns);

constexpr auto json_record(json::type_t<PairingStatus>) {
    return json::record<PairingStatus>("PairingStatus", json::optional("code", &PairingStatus::code),
                                       json::field("addresses", &PairingStatus::addresses),
                                       json::field("attempts_remaining", &PairingStatus::attempts_remaining),
                                       json::optional("open_seconds", &PairingStatus::open_seconds),
                                       json::optional("pending", &PairingStatus::pending),
                                       json::optional("asking", &PairingStatus::asking),
                                       json::optional("failed", &PairingStatus::failed));
}

}  // namespace korvale::handlers
