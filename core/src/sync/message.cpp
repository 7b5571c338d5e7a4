#include "sync/message.hpp"

#include <optional>

#include "base/error.hpp"

namespace korvale::sync {
namespace {

// What the writer puts around a delta's bundle.
constexpr std::string_view kDeltaHead = R"({"type":"delta","bundle":)";
constexpr std::string_view kMoreTail = R"(,"more":true})";
constexpr std::string_view kLastTail = R"(,"more":false})";

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A delta laid out as the writer lays it out, its bundle read straight from
// the bytes rather than through the tree that holds a message until its
// kind is known: a sync's deltas are nearly all it reads. Nothing for any
// other layout, or a bundle that fails to read; the general reader then
// reads it, or reports it as it always has.
std::optional<Delta> written_delta(std::string_view text) {
    while (!text.empty() && json_space(text.back())) text.remove_suffix(1);
    if (!text.starts_with(kDeltaHead)) return std::nullopt;
    const bool more = text.ends_with(kMoreTail);
    const std::string_view tail = more ? kMoreTail : kLastTail;
    if (!more && !text.ends_with(kLastTail)) return std::nullopt;
    if (text.size() < kDeltaHead.size() + tail.size()) return std::nullopt;
    const std::string_view bundle = text.substr(kDeltaHead.size(), text.size() - kDeltaHead.size() - tail.size());
    try {
        return Delta{store::read_bundle_slice(as_bytes(bundle)), more};
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace

std::string serialize_message(const Message& message) { return json::to_compact(message); }

Message deserialize_message(ByteView bytes) {
    if (auto delta = written_delta(as_chars(bytes))) return std::move(*delta);
    return json::from_bytes<Message>(bytes);
}

Message deserialize_message(std::string_view bytes) { return deserialize_message(as_bytes(bytes)); }

std::string_view message_kind(const Message& message) { return json::kind_name(message); }

}  // namespace korvale::sync
