#include "sync/message.hpp"

namespace korvale::sync {

std::string serialize_message(const Message& message) { return json::to_compact(message); }

Message deserialize_message(ByteView bytes) { return json::from_bytes<Message>(bytes); }

Message deserialize_message(std::string_view bytes) { return json::from_bytes<Message>(bytes); }

std::string_view message_kind(const Message& message) { return json::kind_name(message); }

}  // namespace korvale::sync
