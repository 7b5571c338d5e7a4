#include "store/event.hpp"

#include <array>

namespace korvale::store {
namespace {

constexpr std::array<std::string_view, 7> kEventTypeNames{
    "qso.created", "qso.updated", "qso.deleted", "qso.restored",
    "conflict.resolved", "qso.purged", "qso.confirmed"};

}  // namespace

std::string_view event_type_name(EventType type) noexcept {
    return kEventTypeNames[static_cast<std::size_t>(type)];
}

std::optional<EventType> event_type_from_name(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kEventTypeNames.size(); ++i)
        if (kEventTypeNames[i] == name) return static_cast<EventType>(i);
    return std::nullopt;
}

bool event_type_matches(EventType type, model::ChangeKind kind, std::size_t parents) noexcept {
    using K = model::ChangeKind;
    switch (type) {
        case EventType::qso_created: return kind == K::put && parents == 0;
        case EventType::qso_updated: return kind == K::put && parents == 1;
        case EventType::qso_deleted: return kind == K::delete_ && parents == 1;
        case EventType::qso_restored: return kind == K::restore && parents == 1;
        case EventType::conflict_resolved:
            return (kind == K::put || kind == K::delete_ || kind == K::restore) && parents >= 2;
        case EventType::qso_purged: return kind == K::purge && parents >= 1;
        case EventType::qso_confirmed: return kind == K::confirm && parents == 0;
    }
    return false;
}

std::optional<model::ErasedEvent> erased_event_of(const SignedEvent& event, std::string_view digest) {
    using K = model::ChangeKind;
    using E = model::ErasedKind;
    E kind;
    switch (event.body.payload.kind()) {
        case K::put: kind = E::put; break;
        case K::delete_: kind = E::delete_; break;
        case K::restore: kind = E::restore; break;
        case K::confirm: kind = E::confirm; break;
        default: return std::nullopt;
    }
    const Event& b = event.body;
    return model::ErasedEvent{std::string(digest), b.event_id,       b.device_id,
                              b.sequence,          b.entity_id,      b.previous_event_hash,
                              b.parents,           kind};
}

}  // namespace korvale::store
