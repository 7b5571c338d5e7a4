#pragma once
// What the log keeps of an event once its contact has been erased for good.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ids.hpp"

namespace korvale::model {

enum class ErasedKind : std::uint8_t { put, delete_, restore, confirm };

struct ErasedEvent {
    std::string digest;
    Uuid event_id;
    Uuid device_id;
    std::uint64_t sequence = 0;
    Uuid entity_id;
    std::optional<std::string> previous_event_hash;
    std::vector<std::string> parents;
    ErasedKind kind = ErasedKind::put;
    bool operator==(const ErasedEvent&) const = default;
};

}  // namespace korvale::model
