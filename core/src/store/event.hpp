#pragma once
// One entry of a logbook's append-only log: one change of one contact, made
// and signed by one device, and the envelope that carries its signature.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "crypto/envelope.hpp"
#include "json/json.hpp"
#include "model/change_json.hpp"

namespace korvale::store {

inline constexpr std::string_view kEventFormat = "korvale.event/1";
// The numbers a device gives its events run from 1 to this.
inline constexpr std::uint64_t kMaxEventSequence = 2'000'000;

enum class EventType : std::uint8_t {
    qso_created,
    qso_updated,
    qso_deleted,
    qso_restored,
    conflict_resolved,
    qso_purged,
    qso_confirmed,
};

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

// The envelope the store keeps: the event, its signer's key and signature.
using SignedEvent = crypto::Signed<Event>;

constexpr auto json_enum(json::type_t<EventType>) {
    return json::enumeration<EventType>({{EventType::qso_created, "qso.created"},
                                         {EventType::qso_updated, "qso.updated"},
                                         {EventType::qso_deleted, "qso.deleted"},
                                         {EventType::qso_restored, "qso.restored"},
                                         {EventType::conflict_resolved, "conflict.resolved"},
                                         {EventType::qso_purged, "qso.purged"},
                                         {EventType::qso_confirmed, "qso.confirmed"}});
}

constexpr auto json_record(json::type_t<Event>) {
    return json::record<Event>(
        "Event", json::field("format", &Event::format), json::field("event_id", &Event::event_id),
        json::field("collection_id", &Event::collection_id), json::field("device_id", &Event::device_id),
        json::field("sequence", &Event::sequence), json::field("timestamp", &Event::timestamp),
        json::field("entity_id", &Event::entity_id), json::field("event_type", &Event::event_type),
        json::field("payload", &Event::payload), json::optional("previous_event_hash", &Event::previous_event_hash),
        json::field("parents", &Event::parents));
}

// Lays out the event's signed message in `message` as crypto::signing_message
// does (tag, 0x00, canonical body), the body written once, straight into it.
void write_signed_message(std::string& message, const Event& body);
// The same text made in place from the event's signed message (tag, 0x00,
// canonical body, as crypto::signing_message lays it out): the frame takes
// the tag's place in front of the body and follows it. Returns the envelope
// text, which ends message.
std::string_view frame_signed_message(std::string& message, const SignedEvent& event);

// Signs an event with a decoded signing key; returns the envelope and its
// canonical text.
std::pair<SignedEvent, std::string> sign_envelope_event(Event event, const crypto::SigningKey& key);

// Whether the event type admits this kind of change with this many parents.
bool event_type_matches(EventType type, model::ChangeKind kind, std::size_t parents) noexcept;

// The erased form of a stored event under the given digest; nothing for a
// purge, which has no erased form.
std::optional<model::ErasedEvent> erased_event_of(const SignedEvent& event, std::string_view digest);

}  // namespace korvale::store

KORVALE_JSON_EXTERN(korvale::store::Event)
KORVALE_JSON_EXTERN(korvale::crypto::Signed<korvale::store::Event>)
