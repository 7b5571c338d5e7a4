#pragma once
// The radio as the rig polling thread last read it. The thread writes it,
// the snapshot shows it, and a contact logged live takes its split from it.
#include <cstdint>
#include <optional>
#include <string>

namespace korvale::handlers {

struct RigView {
    bool polling = false;
    bool connected = false;
    std::optional<std::uint64_t> frequency_hz;
    std::optional<std::string> rig_mode;
    std::optional<std::string> read_at;
    std::optional<std::string> error;
    std::optional<std::string> address;
    std::optional<bool> split;
    std::optional<std::uint64_t> split_tx_hz;
    bool operator==(const RigView&) const = default;
};

}  // namespace korvale::handlers
