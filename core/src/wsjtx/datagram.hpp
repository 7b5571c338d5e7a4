#pragma once
// Reading the datagrams WSJT-X (and JTDX, MSHV) send over UDP: the
// heartbeat that names the program, the logged contact as ADIF text, and
// the same contact announced as fields, which tells that an ADIF text is to
// follow, and the message a program sends as it closes. Every other message
// kind is recognised and passed over. Integers are
// 32-bit big-endian; the reader never reads past the datagram's end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "base/bytes.hpp"

namespace korvale::wsjtx {

inline constexpr std::uint32_t kMagic = 0xADBCCBDAu;
inline constexpr std::uint32_t kHeartbeatType = 0;
inline constexpr std::uint32_t kQsoLoggedType = 5;
inline constexpr std::uint32_t kCloseType = 6;
inline constexpr std::uint32_t kLoggedAdifType = 12;

struct Heartbeat {
    std::string id;
    std::string version;
    bool operator==(const Heartbeat&) const = default;
};

struct LoggedAdif {
    std::string id;
    std::string adif;
    // The text came in ISO-8859-1, where WSJT-X writes "?" for each letter
    // that code page lacks.
    bool latin1 = false;
    bool operator==(const LoggedAdif&) const = default;
};

// A contact logged, as fields; the other station's call, its name and the
// comment are read, always in UTF-8. JTDX sends this without the Logged
// ADIF that carries the contact unless its "Send logged QSO ADIF data" is
// ticked.
struct QsoLogged {
    std::string id;
    std::string call;  // empty when the fields cannot be read
    std::string comment;
    std::string name;  // empty, like the comment, when not read so far
    bool operator==(const QsoLogged&) const = default;
};

// The program is closing; it sends nothing after this.
struct Closed {
    std::string id;
    bool operator==(const Closed&) const = default;
};

struct Other {
    bool operator==(const Other&) const = default;
};

using WsjtxMessage = std::variant<Heartbeat, LoggedAdif, QsoLogged, Closed, Other>;

// A position inside one datagram.
struct Reader {
    ByteView bytes;
    std::size_t at = 0;
};

// A count, then that many bytes decoded as UTF-8 (each ill-formed part one
// U+FFFD); the count 0xFFFFFFFF is the null string, read as empty. Throws
// korvale::Error "truncated WSJT-X message" when the count or its bytes run
// past the end; the position then stays.
std::string read_wsjtx_string(Reader& reader);

// The message of one datagram: "truncated WSJT-X message" or "not a WSJT-X
// message" (fixed English texts) for one that cannot be read. The schema
// number is not checked; bytes after what a kind needs are ignored. The
// ADIF text of a logged contact that is not UTF-8 is read as ISO-8859-1:
// WSJT-X 2.6 writes it so, whatever its locale, while JTDX sends UTF-8.
WsjtxMessage parse_wsjtx_datagram(ByteView datagram);

}  // namespace korvale::wsjtx
