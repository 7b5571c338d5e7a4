/*
 * Turns address text into socket addresses and back, and wraps the system's UDP calls so that
 * routine failures can be told from real ones. SocketAddress keeps either family in one
 * sockaddr_storage, and its accessors choose the layout by is_ipv6, so the family has to be set
 * before they are read. Quiet failures come out in two ways: send_datagram throws a marked error,
 * while receive_datagram returns nothing. reachable_lan_address works on a socket of its own and
 * reports failed system calls as no address.
 */
#include "discovery/udp.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <sys/time.h>
#include <unistd.h>

#include "base/messages.hpp"

namespace korvale::discovery {

const ErrorMark kQuietIo{"quiet I/O failure"};

namespace {

constexpr Message kTargetNotAddress{"cel wykrywania {} musi być adresem IP z portem",
                                    "discovery target {} must be an IP address with a port"};
constexpr Message kTargetIpv6{"wykrywanie w sieci lokalnej używa IPv4", "local network discovery uses IPv4"};

// EAGAIN is what a receive gives when SO_RCVTIMEO runs out; EWOULDBLOCK may be the same number or
// another one, so both are named. EINTR is not among them, so an interrupted send carries no mark.
bool quiet(int e) noexcept {
    return e == ECONNREFUSED || e == ECONNRESET || e == EAGAIN || e == EWOULDBLOCK || e == ETIMEDOUT;
}

Error udp_error(int e) {
    Error base = os_error(e);
    return quiet(e) ? Error(base.message(), kQuietIo) : base;
}

// Digits only, so a sign or a space fails. Five characters at most keep value at 99999 or less,
// far from overflow, and the range test then refuses 65536 and up. Leading zeros pass: 00080 gives
// 80. Port 0 is accepted.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<SocketAddress> SocketAddress::parse(std::string_view text) {
    SocketAddress out;
    if (!text.empty() && text.front() == '[') {
        // For [::1]:7356 close is 4, so the IP is the 3 characters from index 1 and the port
        // starts at index 6.
        const auto close = text.find("]:");
        if (close == std::string_view::npos) return std::nullopt;
        const std::string ip(text.substr(1, close - 1));
        const auto port = parse_port(text.substr(close + 2));
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage_);
        if (!port || inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) != 1) return std::nullopt;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(*port);
        return out;
    }
    // Unbracketed IPv6 text such as ::1:80 splits at the last colon into ::1 and 80, and inet_pton
    // then refuses ::1 as IPv4. The copy into a string supplies the terminating zero that
    // inet_pton needs and a string_view lacks.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string ip(text.substr(0, colon));
    const auto port = parse_port(text.substr(colon + 1));
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage_);
    if (!port || inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) != 1) return std::nullopt;
    v4->sin_family = AF_INET;
    v4->sin_port = htons(*port);
    return out;
}

SocketAddress SocketAddress::ipv4(std::uint32_t ip, std::uint16_t port) {
    SocketAddress out;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage_);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(ip);
    v4->sin_port = htons(port);
    return out;
}

SocketAddress SocketAddress::of(const sockaddr_storage& storage) {
    SocketAddress out;
    out.storage_ = storage;
    return out;
}

std::uint32_t SocketAddress::ipv4_ip() const noexcept {
    // A default-made address has family 0, so it counts as IPv4 and reads as 0.
    if (is_ipv6()) return 0;
    return ntohl(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr.s_addr);
}

std::uint16_t SocketAddress::port() const noexcept {
    if (is_ipv6()) return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_port);
}

bool SocketAddress::is_unspecified() const noexcept {
    if (!is_ipv6()) return ipv4_ip() == 0;
    const auto& a = reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_addr;
    return IN6_IS_ADDR_UNSPECIFIED(&a);
}

std::string SocketAddress::ip_text() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (is_ipv6())
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_addr, text, sizeof text);
    else
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr, text, sizeof text);
    return text;
}

std::string SocketAddress::to_string() const {
    return is_ipv6() ? fmt::format("[{}]:{}", ip_text(), port()) : fmt::format("{}:{}", ip_text(), port());
}

socklen_t SocketAddress::raw_size() const noexcept { return is_ipv6() ? sizeof(sockaddr_in6) : sizeof(sockaddr_in); }

network::Socket bind_udp(const SocketAddress& address, std::chrono::milliseconds receive_timeout) {
    network::Socket socket(::socket(address.is_ipv6() ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket) throw os_error(errno);
    if (::bind(socket.fd(), address.raw(), address.raw_size()) != 0) throw os_error(errno);
    const int on = 1;
    // Without this option a send to a broadcast address fails with EACCES.
    if (setsockopt(socket.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) throw os_error(errno);
    timeval tv{};
    // tv_usec must stay below one million, hence the split: 250 ms gives 0 s and 250000 us, 1500
    // ms gives 1 s and 500000 us. Zero in both would mean waiting without limit.
    tv.tv_sec = static_cast<time_t>(receive_timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((receive_timeout.count() % 1000) * 1000);
    if (setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) throw os_error(errno);
    return socket;
}

SocketAddress local_address(const network::Socket& socket) {
    sockaddr_storage storage{};
    socklen_t len = sizeof storage;
    if (getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&storage), &len) != 0) throw os_error(errno);
    return SocketAddress::of(storage);
}

void send_datagram(const network::Socket& socket, ByteView bytes, const SocketAddress& to) {
    // A datagram is sent whole or not at all, so a non-negative result leaves no rest to send.
    const ssize_t sent = ::sendto(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL, to.raw(), to.raw_size());
    if (sent < 0) throw udp_error(errno);
}

std::optional<Received> receive_datagram(const network::Socket& socket, std::span<std::uint8_t> buffer) {
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    const ssize_t got =
        ::recvfrom(socket.fd(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (got < 0) {
        const int e = errno;
        // An interrupted receive also reads as nothing, which gives the caller control back just
        // as a timeout does.
        if (quiet(e) || e == EINTR) return std::nullopt;
        throw os_error(e);
    }
    // got may be 0: an empty datagram is a valid message, not an end of stream.
    return Received{static_cast<std::size_t>(got), SocketAddress::of(from)};
}

std::optional<std::string> reachable_lan_address(std::string_view listener, const SocketAddress& target) {
    const auto address = SocketAddress::parse(listener);
    if (!address) return std::nullopt;
    if (!address->is_unspecified()) return address->to_string();
    if (target.is_ipv6() || target.ipv4_ip() == 0 || target.port() == 0) return std::nullopt;
    network::Socket probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!probe) return std::nullopt;
    const auto any = SocketAddress::ipv4(0, 0);
    if (::bind(probe.fd(), any.raw(), any.raw_size()) != 0) return std::nullopt;
    const int on = 1;
    (void)setsockopt(probe.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    if (::connect(probe.fd(), target.raw(), target.raw_size()) != 0) return std::nullopt;
    try {
        const SocketAddress local = local_address(probe);
        if (local.is_unspecified()) return std::nullopt;
        return SocketAddress::ipv4(local.ipv4_ip(), address->port()).to_string();
    } catch (const Error&) {
        return std::nullopt;
    }
}

SocketAddress parse_discovery_target(std::string_view text) {
    const auto target = SocketAddress::parse(text);
    if (!target) throw Error(format(kTargetNotAddress, text), Error("invalid socket address syntax"));
    if (target->is_ipv6()) throw Error(tr(kTargetIpv6));
    return *target;
}

}  // namespace korvale::discovery
