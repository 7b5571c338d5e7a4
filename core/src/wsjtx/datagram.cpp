#include "wsjtx/datagram.hpp"

#include "base/error.hpp"
#include "base/text.hpp"

namespace korvale::wsjtx {
namespace {

constexpr const char* kTruncated = "truncated WSJT-X message";
constexpr std::uint32_t kNullString = 0xFFFFFFFFu;

std::uint32_t u32_at(ByteView bytes, std::size_t at) noexcept {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

std::uint32_t read_u32(Reader& reader) {
    if (reader.bytes.size() - reader.at < 4) throw Error(kTruncated);
    const std::uint32_t value = u32_at(reader.bytes, reader.at);
    reader.at += 4;
    return value;
}

}  // namespace

std::string read_wsjtx_string(Reader& reader) {
    const std::size_t start = reader.at;
    const std::uint32_t count = read_u32(reader);
    if (count == kNullString) return {};
    if (reader.bytes.size() - reader.at < count) {
        reader.at = start;
        throw Error(kTruncated);
    }
    const std::string text = text::from_utf8_lossy(as_chars(reader.bytes.subspan(reader.at, count)));
    reader.at += count;
    return text;
}

WsjtxMessage parse_wsjtx_datagram(ByteView datagram) {
    if (datagram.size() < 4) throw Error(kTruncated);
    if (u32_at(datagram, 0) != kMagic) throw Error("not a WSJT-X message");
    if (datagram.size() < 12) throw Error(kTruncated);
    Reader reader{datagram, 8};
    const std::uint32_t type = read_u32(reader);
    std::string id = read_wsjtx_string(reader);
    switch (type) {
        case kHeartbeatType: {
            read_u32(reader);  // the highest schema the sender knows
            std::string version = read_wsjtx_string(reader);
            return Heartbeat{std::move(id), std::move(version)};
        }
        case kLoggedAdifType: return LoggedAdif{std::move(id), read_wsjtx_string(reader)};
        default: return Other{};
    }
}

}  // namespace korvale::wsjtx
