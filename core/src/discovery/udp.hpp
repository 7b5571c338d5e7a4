#pragma once
// UDP datagrams for local-network discovery: socket addresses in the text
// form "a.b.c.d:port" / "[v6]:port", one socket bound per use, and the four
// quiet failures (refused, reset, would block, timed out) told apart from
// the others.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <netinet/in.h>
#include <sys/socket.h>

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "network/tcp.hpp"

namespace korvale::discovery {

// Carried by the errors of the four quiet kinds.
extern const ErrorMark kQuietIo;

class SocketAddress {
public:
    // The text form; nothing for anything else (host names included).
    static std::optional<SocketAddress> parse(std::string_view text);
    static SocketAddress ipv4(std::uint32_t ip, std::uint16_t port);  // ip in host order
    static SocketAddress of(const sockaddr_storage& storage);

    bool is_ipv6() const noexcept { return storage_.ss_family == AF_INET6; }
    // 0 for an IPv6 address.
    std::uint32_t ipv4_ip() const noexcept;
    std::uint16_t port() const noexcept;
    bool is_unspecified() const noexcept;
    std::string ip_text() const;
    std::string to_string() const;
    const sockaddr* raw() const noexcept { return reinterpret_cast<const sockaddr*>(&storage_); }
    socklen_t raw_size() const noexcept;
    bool operator==(const SocketAddress& other) const { return to_string() == other.to_string(); }

private:
    sockaddr_storage storage_{};
};

inline constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFFu;
inline constexpr std::uint32_t kLoopback = 0x7F000001u;

// A UDP socket bound to address, with broadcast sending allowed and every
// receive waiting at most receive_timeout.
network::Socket bind_udp(const SocketAddress& address, std::chrono::milliseconds receive_timeout);
// The address the socket is bound to.
SocketAddress local_address(const network::Socket& socket);

// One datagram; the error carries kQuietIo for the quiet kinds.
void send_datagram(const network::Socket& socket, ByteView bytes, const SocketAddress& to);

struct Received {
    std::size_t size = 0;
    SocketAddress from;
};
// One datagram into buffer (a longer one is cut); nothing on a quiet
// failure, which a receive that waited out its timeout is. Other failures
// throw.
std::optional<Received> receive_datagram(const network::Socket& socket, std::span<std::uint8_t> buffer);

// The listener's address as other devices dial it: unchanged when its IP is
// specified; for 0.0.0.0 the local IP the system picks to reach an IPv4
// target with a non-zero address and port (no datagram is sent). Nothing
// whenever that cannot be made.
std::optional<std::string> reachable_lan_address(std::string_view listener, const SocketAddress& target);

}  // namespace korvale::discovery

namespace korvale::discovery {

// The discovery target as an IPv4 socket address: "discovery target {} must
// be an IP address with a port" or "local network discovery uses IPv4".
SocketAddress parse_discovery_target(std::string_view text);

}  // namespace korvale::discovery
