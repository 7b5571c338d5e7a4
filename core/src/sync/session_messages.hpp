#pragma once
// One message at a time over an encrypted session. The session carries the
// message texts (framing, chunks and the 8 MiB bound are its own):
//   write_message_text(Session&, std::string_view json)
//   read_message_text(Session&) -> the bytes of one message
// found by argument-dependent lookup beside the session type.
#include <concepts>
#include <string>
#include <type_traits>
#include <variant>

#include "base/error.hpp"
#include "sync/message.hpp"

namespace korvale::sync {

template <class Session>
void write_message(Session& session, const Message& message) {
    const std::string text = serialize_message(message);
    write_message_text(session, std::string_view(text));
}

// As serialize_message: no kind alone, copied into a Message on the way.
template <class Session, class Kind>
requires(!std::same_as<std::remove_cvref_t<Kind>, Message>) void write_message(Session&, const Kind&) = delete;

// A peer's `error` ends the exchange here as "peer: " and its text.
template <class Session>
Message read_message(Session& session) {
    const auto bytes = read_message_text(session);
    Message message = deserialize_message(bytes);
    if (const auto* refusal = std::get_if<ErrorReply>(&message)) throw Error("peer: " + refusal->message);
    return message;
}

}  // namespace korvale::sync
