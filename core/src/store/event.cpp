/*
 * Checks an event's type against its change and builds the byte layouts used for signing and
 * storage. The signature covers the tag, a zero byte and the canonical body; the envelope wraps
 * that same body with signature and signer. An envelope comes either from a fresh body while
 * signing, or in place from a signed message that write_signed_message laid out earlier.
 */
#include "store/event.hpp"

namespace korvale::store {

bool event_type_matches(EventType type, model::ChangeKind kind, std::size_t parents) noexcept {
    using K = model::ChangeKind;
    switch (type) {
        case EventType::qso_created: return kind == K::put && parents == 0;
        case EventType::qso_updated: return kind == K::put && parents == 1;
        case EventType::qso_deleted: return kind == K::delete_ && parents == 1;
        case EventType::qso_restored: return kind == K::restore && parents == 1;
        case EventType::conflict_resolved:
            // A put with one parent is an update, with two a resolution; purge and confirm never
            // resolve a conflict, whatever their parent count.
            return (kind == K::put || kind == K::delete_ || kind == K::restore) && parents >= 2;
        case EventType::qso_purged: return kind == K::purge && parents >= 1;
        case EventType::qso_confirmed: return kind == K::confirm && parents == 0;
    }
    return false;
}

// The digest is copied as given, not computed from the event, so the caller must pass the one
// belonging to it.
std::optional<model::ErasedEvent> erased_event_of(const SignedEvent& event, std::string_view digest) {
    const Event& b = event.body;
    const auto kind = model::erased_kind_of(b.payload.kind());
    if (!kind) return std::nullopt;
    return model::ErasedEvent{std::string(digest),   b.event_id, b.device_id, b.sequence, b.entity_id,
                              b.previous_event_hash, b.parents,  *kind};
}

namespace {

// The members sort as body, signature, signer whatever the values, so the
// canonical envelope is this frame around the canonical body.
constexpr std::string_view kFrameHead = "{\"body\":";

void write_frame_tail(std::string& out, std::string_view signature, std::string_view signer) {
    out += ",\"signature\":";
    json::write_escaped(out, signature);
    out += ",\"signer\":";
    json::write_escaped(out, signer);
    out += '}';
}

std::string envelope_frame(std::string_view body, std::string_view signature, std::string_view signer) {
    std::string text;
    // The fixed text takes 36 bytes: 8 for the head, 13 and 10 for the two member names, 4 quotes
    // and the closing brace. So 40 suffices unless a string needs escaping.
    text.reserve(body.size() + signature.size() + signer.size() + 40);
    text += kFrameHead;
    text += body;
    write_frame_tail(text, signature, signer);
    return text;
}

}  // namespace

void write_signed_message(std::string& message, const Event& body) {
    // Room for the signed message of a typical event, so that writing it
    // seldom grows the text.
    constexpr std::size_t kReserve = 2048;
    message.clear();
    message.reserve(kReserve);
    message.append(crypto::tag::event);
    message.push_back('\0');
    json::write_canonical(message, body);
}

// Needs message exactly as write_signed_message left it for this event. With a 15-byte tag the
// body starts at 16 and the 8-byte head overwrites bytes 8 to 15, so the body never moves. The
// signed message is gone afterwards, and the returned view lasts only until message changes.
std::string_view frame_signed_message(std::string& message, const SignedEvent& event) {
    constexpr std::size_t body_at = crypto::tag::event.size() + 1;
    static_assert(kFrameHead.size() <= body_at, "the frame's head takes the tag's place");
    const std::size_t head_at = body_at - kFrameHead.size();
    message.replace(head_at, kFrameHead.size(), kFrameHead);
    write_frame_tail(message, event.signature, event.signer);
    return std::string_view(message).substr(head_at);
}

std::pair<SignedEvent, std::string> sign_envelope_event(Event event, const crypto::SigningKey& key) {
    std::string body = json::to_canonical(event);
    std::string signature = crypto::sign_canonical(key, crypto::tag::event, body);
    std::string text = envelope_frame(body, signature, key.public_key_hex());
    // The event is moved only here, after its body has been serialized and signed.
    return {SignedEvent{std::move(event), key.public_key_hex(), std::move(signature)}, std::move(text)};
}

}  // namespace korvale::store
