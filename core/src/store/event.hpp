#pragma once
// One entry of a logbook's append-only log: one change of one contact, made
// and signed by one device, and the envelope that carries its signature.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "model/change.hpp"

namespace korvale::store {

inline constexpr std::string_view kEventFormat = "korvale.event/1";
inline constexpr std::string_view kEventTag = "korvale/event/1";

enum class EventType : std::uint8_t {
    qso_created,
    qso_updated,
    qso_deleted,
    qso_restored,
    conflict_resolved,
    qso_purged,
    qso_confirmed,
};

std::string_view event_type_name(EventType type) noexcept;
std::optional<EventType> event_type_from_name(std::string_view name) noexcept;

struct Event {
    std::string format;
    Uuid event_id;
    Uuid collection_id;
    Uuid device_id;
    std::uint64_t sequence = 0;
    std::string timestamp;
    Uuid entity_id;
    EventType event_type = EventType::qso_created;
    model::Change payload;
    std::optional<std::string> previous_event_hash;
    std::vector<std::string> parents;
    bool operator==(const Event&) const = default;
};

struct SignedEvent {
    Event body;
    std::string signer;
    std::string signature;
    bool operator==(const SignedEvent&) const = default;
};

// Whether the event type admits this kind of change with this many parents.
bool event_type_matches(EventType type, model::ChangeKind kind, std::size_t parents) noexcept;

// The erased form of a stored event under the given digest; nothing for a
// purge, which has no erased form.
std::optional<model::ErasedEvent> erased_event_of(const SignedEvent& event, std::string_view digest);

}  // namespace korvale::store
