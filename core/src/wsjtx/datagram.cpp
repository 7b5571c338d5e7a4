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

// The bytes of one string, the position past them.
std::string_view read_string_bytes(Reader& reader) {
    const std::size_t start = reader.at;
    const std::uint32_t count = read_u32(reader);
    if (count == kNullString) return {};
    if (reader.bytes.size() - reader.at < count) {
        reader.at = start;
        throw Error(kTruncated);
    }
    const std::string_view bytes = as_chars(reader.bytes.subspan(reader.at, count));
    reader.at += count;
    return bytes;
}

// Each byte is the code point of the same number.
std::string from_latin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) text::append_utf8(out, static_cast<unsigned char>(c));
    return out;
}

LoggedAdif read_logged_adif(std::string id, Reader& reader) {
    const std::string_view bytes = read_string_bytes(reader);
    if (text::is_valid_utf8(bytes)) return {std::move(id), std::string(bytes), false};
    return {std::move(id), from_latin1(bytes), true};
}

// The time the contact ended, as Qt writes a date and time: the Julian day,
// the milliseconds of the day, the kind of time, and for kind 2 (an
// offset from UTC) the offset in seconds. Kind 3 (a time zone) cannot be
// skipped.
bool skip_date_time(Reader& reader) {
    if (reader.bytes.size() - reader.at < 13) return false;
    const std::uint8_t kind = reader.bytes[reader.at + 12];
    reader.at += 13;
    if (kind == 2) {
        if (reader.bytes.size() - reader.at < 4) return false;
        reader.at += 4;
    }
    return kind <= 2;
}

// As far as the fields read: the end time, the call, the grid, the
// frequency, the mode, both reports, the power, the comment and the name.
QsoLogged read_qso_logged(std::string id, Reader& reader) {
    QsoLogged out{std::move(id), {}, {}, {}};
    try {
        if (!skip_date_time(reader)) return out;
        out.call = read_wsjtx_string(reader);
        read_wsjtx_string(reader);  // grid
        if (reader.bytes.size() - reader.at < 8) return out;
        reader.at += 8;                                         // frequency
        for (int i = 0; i < 4; ++i) read_wsjtx_string(reader);  // mode, reports, power
        std::string comment = read_wsjtx_string(reader);
        out.name = read_wsjtx_string(reader);
        out.comment = std::move(comment);
    } catch (const Error&) {
    }
    return out;
}

}  // namespace

std::string read_wsjtx_string(Reader& reader) { return text::from_utf8_lossy(read_string_bytes(reader)); }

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
        case kLoggedAdifType: return read_logged_adif(std::move(id), reader);
        case kQsoLoggedType: return read_qso_logged(std::move(id), reader);
        case kCloseType: return Closed{std::move(id)};
        default: return Other{};
    }
}

}  // namespace korvale::wsjtx
