#pragma once
// WSJT-X datagrams built byte by byte as the program sends them, and a
// sender on loopback or to a multicast group.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "base/bytes.hpp"
#include "wsjtx/listener_text.hpp"

namespace korvale::wsjtx {
// A listener text in a failing check, as the operator would read it now.
inline void PrintTo(const ListenerText& text, std::ostream* out) { *out << text.text(); }
}  // namespace korvale::wsjtx

namespace korvale::wsjtx::testing {

class Datagram {
public:
    Datagram& u32(std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
        return *this;
    }
    Datagram& text(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        return raw(s);
    }
    Datagram& null_text() { return u32(0xFFFFFFFFu); }
    Datagram& raw(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Magic, schema 2, the type and the id.
    static Datagram head(std::uint32_t type, std::string_view id = "WSJT-X") {
        Datagram d;
        d.u32(0xADBCCBDAu).u32(2).u32(type).text(id);
        return d;
    }
    static Datagram heartbeat(std::string_view id, std::string_view version) {
        Datagram d = head(0, id);
        d.u32(3).text(version).text("abc123");  // revision after the version
        return d;
    }
    static Datagram logged(std::string_view adif, std::string_view id = "WSJT-X") {
        Datagram d = head(12, id);
        d.text(adif);
        return d;
    }
    // QSO Logged (type 5): the end time as Qt writes it (Julian day,
    // milliseconds, time kind 1 for UTC), the call, the grid, the frequency
    // (64 bits), mode, reports, power, comment and name, then the start time
    // and the rest the programs send.
    static Datagram qso_logged(std::string_view call, std::string_view id = "JTDX", std::string_view comment = "",
                               std::string_view name = "") {
        Datagram d = head(5, id);
        d.u32(0).u32(2'460'432).u32(37'000'000).raw(std::string_view("\1", 1)).text(call).text("JO90");
        d.u32(0).u32(14'074'000).text("FT8").text("-10").text("-12").text("5").text(comment).text(name);
        d.u32(0).u32(2'460'432).u32(36'900'000).raw(std::string_view("\1", 1)).text("SP5ABC").text("SP5ABC");
        return d;
    }
    Bytes bytes;
};

// The end of a Logged ADIF text that WSJT-X 2.6.1 (in a UTF-8 locale) sent
// for a contact with "Jürgen Müller", commented "Grüße · 73 de Łukasz": its
// text goes out as ISO-8859-1, Ł (which it lacks) as "?".
inline constexpr std::string_view kWsjtx261LoggedLatin1 =
    "<comment:20>Gr\xfc\xdf"
    "e \xb7 73 de ?ukasz <name:13>J\xfcrgen M\xfcller";

// The same contact's name and comment in its QSO Logged datagram, in UTF-8
// (the name's bytes as WSJT-X 2.6.1 sent them).
inline constexpr std::string_view kWsjtx261QsoLoggedName = "J\xc3\xbcrgen M\xc3\xbcller";
inline constexpr std::string_view kWsjtx261QsoLoggedComment = "Grüße · 73 de Łukasz";

// Contacts whose letters beyond ISO-8859-1 WSJT-X 2.6.1 wrote as "?" in its
// Logged ADIF, one "?" for each UTF-16 unit (two for an emoji), while its
// QSO Logged datagram of the same contact carried them in UTF-8. Where a
// record has no other letter beyond ASCII, its text is plain ASCII, and so
// valid UTF-8.
struct LostLetters {
    const char* what;
    std::string_view adif;  // the name and comment fields as sent
    std::string_view name;
    std::string_view comment;
};
inline constexpr LostLetters kWsjtx261LostLetters[] = {
    {"a Polish letter", "<comment:6>tnx 73 <name:6>?ukasz", "Łukasz", "tnx 73"},
    {"Cyrillic", "<comment:2>73 <name:13>?????? ??????", "Сергей Иванов", "73"},
    {"an emoji in plain ASCII", "<comment:6>tnx ?? <name:4>Jack", "Jack", "tnx 😀"},
    {"an emoji beside a letter of ISO-8859-1", "<comment:2>73 <name:9>J\xfcrgen ??", "Jürgen 😀", "73"},
    {"a question mark in both", "<comment:4>QSL? <name:6>?ukasz", "Łukasz", "QSL?"},
};

// JTDX 2.2.159 writes its Logged ADIF in UTF-8 but counts each field's
// length in UTF-16 units, so a character beyond the Basic Multilingual
// Plane (an emoji, a rare CJK letter) counts two: read as bytes such a
// value is cut, read as characters it runs into what follows. Its QSO
// Logged datagram carries the same name and comment in UTF-8.
using LettersBeyondTheBmp = LostLetters;
inline constexpr LettersBeyondTheBmp kJtdx2159Letters[] = {
    {"two emoji after a name", "<comment:2>73 <name:8>Bob 🙂🙂", "Bob 🙂🙂", "73"},
    {"emoji alone", "<comment:2>73 <name:8>🙂🙂🙂🙂", "🙂🙂🙂🙂", "73"},
    {"a letter of ISO-8859-1, then an emoji", "<comment:2>73 <name:6>Zoë 🙂", "Zoë 🙂", "73"},
    {"emoji in the comment", "<comment:14>73 🙂 🙂 🙂 gl <name:3>Bob", "Bob", "73 🙂 🙂 🙂 gl"},
    {"a CJK letter beyond the BMP", "<comment:2>73 <name:6>𠮷田 太郎", "𠮷田 太郎", "73"},
    {"a Polish letter and an emoji", "<comment:12>Łukasz 🙂 73 <name:9>Łukasz 🙂", "Łukasz 🙂",
     "Łukasz 🙂 73"},
    {"an emoji, then a \"<\"", "<comment:3>😀< <name:3>Bob", "Bob", "😀<"},
    {"a heart after emoji", "<comment:11>tnx 😀😀 <3 <name:3>Bob", "Bob", "tnx 😀😀 <3"},
};

// A whole Logged ADIF datagram in the layout JTDX 2.2.159 sends (schema
// 2, id "JTDX"; written from that layout, not captured), for SP9XYZ with
// the comment "73 🙂 🙂 🙂 gl" and the name "Bob 🙂🙂", their lengths 14
// and 8 in UTF-16 units where their UTF-8 takes 20 and 12 bytes.
inline const Bytes kJtdx2159LoggedAdif = {
    0xad, 0xbc, 0xcb, 0xda, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x04, 0x4a, 0x54, 0x44,
    0x58, 0x00, 0x00, 0x01, 0x65, 0x0a, 0x3c, 0x61, 0x64, 0x69, 0x66, 0x5f, 0x76, 0x65, 0x72, 0x3a, 0x35, 0x3e, 0x33,
    0x2e, 0x31, 0x2e, 0x30, 0x0a, 0x3c, 0x70, 0x72, 0x6f, 0x67, 0x72, 0x61, 0x6d, 0x69, 0x64, 0x3a, 0x34, 0x3e, 0x4a,
    0x54, 0x44, 0x58, 0x0a, 0x3c, 0x45, 0x4f, 0x48, 0x3e, 0x0a, 0x3c, 0x63, 0x61, 0x6c, 0x6c, 0x3a, 0x36, 0x3e, 0x53,
    0x50, 0x39, 0x58, 0x59, 0x5a, 0x20, 0x3c, 0x67, 0x72, 0x69, 0x64, 0x73, 0x71, 0x75, 0x61, 0x72, 0x65, 0x3a, 0x34,
    0x3e, 0x4a, 0x4f, 0x39, 0x30, 0x20, 0x3c, 0x6d, 0x6f, 0x64, 0x65, 0x3a, 0x33, 0x3e, 0x46, 0x54, 0x38, 0x20, 0x3c,
    0x72, 0x73, 0x74, 0x5f, 0x73, 0x65, 0x6e, 0x74, 0x3a, 0x33, 0x3e, 0x2d, 0x31, 0x30, 0x20, 0x3c, 0x72, 0x73, 0x74,
    0x5f, 0x72, 0x63, 0x76, 0x64, 0x3a, 0x33, 0x3e, 0x2d, 0x31, 0x32, 0x20, 0x3c, 0x71, 0x73, 0x6f, 0x5f, 0x64, 0x61,
    0x74, 0x65, 0x3a, 0x38, 0x3e, 0x32, 0x30, 0x32, 0x34, 0x30, 0x35, 0x30, 0x31, 0x20, 0x3c, 0x74, 0x69, 0x6d, 0x65,
    0x5f, 0x6f, 0x6e, 0x3a, 0x36, 0x3e, 0x31, 0x30, 0x31, 0x35, 0x30, 0x30, 0x20, 0x3c, 0x71, 0x73, 0x6f, 0x5f, 0x64,
    0x61, 0x74, 0x65, 0x5f, 0x6f, 0x66, 0x66, 0x3a, 0x38, 0x3e, 0x32, 0x30, 0x32, 0x34, 0x30, 0x35, 0x30, 0x31, 0x20,
    0x3c, 0x74, 0x69, 0x6d, 0x65, 0x5f, 0x6f, 0x66, 0x66, 0x3a, 0x36, 0x3e, 0x31, 0x30, 0x31, 0x35, 0x34, 0x35, 0x20,
    0x3c, 0x62, 0x61, 0x6e, 0x64, 0x3a, 0x33, 0x3e, 0x32, 0x30, 0x6d, 0x20, 0x3c, 0x66, 0x72, 0x65, 0x71, 0x3a, 0x39,
    0x3e, 0x31, 0x34, 0x2e, 0x30, 0x37, 0x35, 0x31, 0x32, 0x33, 0x20, 0x3c, 0x73, 0x74, 0x61, 0x74, 0x69, 0x6f, 0x6e,
    0x5f, 0x63, 0x61, 0x6c, 0x6c, 0x73, 0x69, 0x67, 0x6e, 0x3a, 0x36, 0x3e, 0x53, 0x50, 0x35, 0x41, 0x42, 0x43, 0x20,
    0x3c, 0x6d, 0x79, 0x5f, 0x67, 0x72, 0x69, 0x64, 0x73, 0x71, 0x75, 0x61, 0x72, 0x65, 0x3a, 0x36, 0x3e, 0x4b, 0x4f,
    0x30, 0x32, 0x4d, 0x44, 0x20, 0x3c, 0x74, 0x78, 0x5f, 0x70, 0x77, 0x72, 0x3a, 0x32, 0x3e, 0x35, 0x30, 0x20, 0x3c,
    0x63, 0x6f, 0x6d, 0x6d, 0x65, 0x6e, 0x74, 0x3a, 0x31, 0x34, 0x3e, 0x37, 0x33, 0x20, 0xf0, 0x9f, 0x99, 0x82, 0x20,
    0xf0, 0x9f, 0x99, 0x82, 0x20, 0xf0, 0x9f, 0x99, 0x82, 0x20, 0x67, 0x6c, 0x20, 0x3c, 0x6e, 0x61, 0x6d, 0x65, 0x3a,
    0x38, 0x3e, 0x42, 0x6f, 0x62, 0x20, 0xf0, 0x9f, 0x99, 0x82, 0xf0, 0x9f, 0x99, 0x82, 0x20, 0x3c, 0x65, 0x6f, 0x72,
    0x3e,
};
inline constexpr std::string_view kJtdx2159LoggedCall = "SP9XYZ";
inline constexpr std::string_view kJtdx2159LoggedName = "Bob 🙂🙂";
inline constexpr std::string_view kJtdx2159LoggedComment = "73 🙂 🙂 🙂 gl";

// One WSJT-X contact as the program writes it.
inline std::string wsjtx_adif(std::string_view call, std::string_view time_on = "101500",
                              std::string_view extra = "<station_callsign:6>SP5ABC <tx_pwr:1>5") {
    auto field = [](std::string_view name, std::string_view value) {
        return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + std::string(value) + " ";
    };
    return "\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<EOH>\n" + field("call", call) + field("gridsquare", "JO90") +
           field("mode", "FT8") + field("rst_sent", "-10") + field("rst_rcvd", "-12") + field("qso_date", "20240501") +
           field("time_on", time_on) + field("qso_date_off", "20240501") + field("time_off", time_on) +
           field("band", "20m") + field("freq", "14.075123") + std::string(extra) + " <eor>\n";
}

// Sends datagrams from an ephemeral loopback port.
class Sender {
public:
    Sender() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {}
    // Sending from this address of the computer, as a program whose
    // datagrams leave through another interface.
    explicit Sender(const char* from) : Sender() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        if (inet_pton(AF_INET, from, &address.sin_addr) != 1)
            throw std::invalid_argument(std::string("not an IPv4 address: ") + from);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::system_error(errno, std::generic_category(), std::string("cannot send from ") + from);
    }
    ~Sender() { ::close(fd_); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // Multicast leaves through the interface of this index, as from a
    // program whose "Outgoing interfaces" names it; whether it could be set.
    bool through(unsigned index) const {
        ip_mreqn interface {};
        interface.imr_ifindex = static_cast<int>(index);
        return ::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) == 0;
    }

    bool send(const Bytes& bytes, std::uint16_t port, const char* to = "127.0.0.1") const {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        inet_pton(AF_INET, to, &address.sin_addr);
        return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                        sizeof address) == static_cast<ssize_t>(bytes.size());
    }

private:
    int fd_;
};

// A UDP port on 127.0.0.1 that the system chose, held without address
// reuse (as another program may hold it) until this goes away.
class HeldPort {
public:
    HeldPort() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~HeldPort() { release(); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    std::uint16_t port() const { return port_; }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

// A UDP port free on 127.0.0.1 when asked.
inline std::uint16_t free_udp_port() { return HeldPort().port(); }

}  // namespace korvale::wsjtx::testing
