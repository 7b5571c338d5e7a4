#include "sync/session_messages.hpp"

#include <string>
#include <variant>

#include "base/error.hpp"

namespace korvale::sync {

void write_message(network::NoiseSession& session, const Message& message) {
    const std::string text = serialize_message(message);
    network::write_message_text(session, text);
}

Message read_message(network::NoiseSession& session) {
    const std::string text = network::read_message_text(session);
    Message message = deserialize_message(std::string_view(text));
    if (const auto* refusal = std::get_if<ErrorReply>(&message)) throw Error("peer: " + refusal->message);
    return message;
}

}  // namespace korvale::sync
