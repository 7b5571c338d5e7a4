#pragma once
// JSON form of erased events, the content of purge changes.
#include "json/json.hpp"
#include "model/erased_event.hpp"

namespace korvale::model {

constexpr auto json_enum(json::type_t<ErasedKind>) {
    return json::enumeration<ErasedKind>({{ErasedKind::put, "put"},
                                          {ErasedKind::delete_, "delete"},
                                          {ErasedKind::restore, "restore"},
                                          {ErasedKind::confirm, "confirm"}});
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
