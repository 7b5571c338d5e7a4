/*
 * Turns messages into text and back at the edge of a session, and makes a peer's refusal an
 * exception, so callers of the read functions never get an error reply as a value.
 */
#include "sync/session_messages.hpp"

#include <string>
#include <variant>

#include "base/error.hpp"
#include "logbooks/membership.hpp"
#include "sync/answer.hpp"
#include "sync/messages.hpp"

namespace korvale::sync {

void write_message(network::NoiseSession& session, const Message& message) {
    const std::string text = serialize_message(message);
    network::write_message_text(session, text);
}

Message read_message(network::NoiseSession& session) { return parse_received(network::read_message_text(session)); }

Message parse_received(std::string_view text) {
    Message message = deserialize_message(text);
    // A refusal is recognised by its exact text; one that matches neither constant reaches the
    // last throw with its words unchanged after the prefix.
    if (const auto* refusal = std::get_if<ErrorReply>(&message)) {
        if (refusal->message == kRejectedOutOfSpace) throw Error(messages::peer_out_of_space());
        // Only the joiner's own words help with a spent invitation; it
        // finds the refusal by its mark.
        if (refusal->message == kRejectedInvitationUsed)
            throw Error("peer: " + refusal->message, logbooks::kInvitationUsed);
        throw Error("peer: " + refusal->message);
    }
    return message;
}

}  // namespace korvale::sync
