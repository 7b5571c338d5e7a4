#pragma once
// JSON form of erased events, the content of purge changes.
#include <string_view>
#include <utility>

#include "json/json.hpp"
#include "model/change.hpp"
#include "model/erased_event.hpp"

namespace korvale::model {

// An erased kind is written under the name of the change it stood for.
constexpr std::pair<ErasedKind, std::string_view> erased_kind_entry(ErasedKind kind) {
    return {kind, change_kind_name(change_kind_of(kind))};
}
constexpr auto json_enum(json::type_t<ErasedKind>) {
    return json::enumeration<ErasedKind>({erased_kind_entry(ErasedKind::put), erased_kind_entry(ErasedKind::delete_),
                                          erased_kind_entry(ErasedKind::restore),
                                          erased_kind_entry(ErasedKind::confirm)});
}

constexpr auto json_record(json::type_t<ErasedEvent>) {
    // previous_event_hash is always written (null for none) and must stand
    // in the positional form, but may be absent from the object form.
    return json::record<ErasedEvent>(
        "ErasedEvent",  //
        json::field("digest", &ErasedEvent::digest), json::field("event_id", &ErasedEvent::event_id),
        json::field("device_id", &ErasedEvent::device_id), json::field("sequence", &ErasedEvent::sequence),
        json::field("entity_id", &ErasedEvent::entity_id),
        json::optional("previous_event_hash", &ErasedEvent::previous_event_hash),
        json::field("parents", &ErasedEvent::parents), json::field("kind", &ErasedEvent::kind));
}

}  // namespace korvale::model

KORVALE_JSON_EXTERN(korvale::model::ErasedEvent)
