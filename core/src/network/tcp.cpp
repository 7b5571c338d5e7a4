#include "network/tcp.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/error.hpp"
#include "network/frames.hpp"
#include "network/noise_session.hpp"

namespace korvale::network {
namespace {

timeval to_timeval(std::chrono::nanoseconds d) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    // A zero timeout would mean no timeout at all.
    us = std::max<long long>(us, 1);
    return timeval{static_cast<time_t>(us / 1'000'000), static_cast<suseconds_t>(us % 1'000'000)};
}

void set_timeout(int fd, int option, std::chrono::nanoseconds d) {
    const timeval tv = to_timeval(d);
    if (setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0) throw os_error(errno);
}

void set_no_delay(int fd) {
    const int on = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) throw os_error(errno);
}

void set_stream_options(int fd) {
    set_timeout(fd, SO_RCVTIMEO, kSocketTimeout);
    set_timeout(fd, SO_SNDTIMEO, kSocketTimeout);
    set_no_delay(fd);
    hold_little_unsent(fd);
}

void set_blocking(int fd, bool blocking) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) throw os_error(errno);
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    if (wanted != flags && fcntl(fd, F_SETFL, wanted) != 0) throw os_error(errno);
}

// Connections the kernel keeps for a listener that polls: past this a burst
// of callers has its connects dropped, a known device's among them, and
// they come back only after a retry a second or more later.
constexpr int kListenBacklog = 128;

bool would_block(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == ETIMEDOUT; }

struct AddrInfoFree {
    void operator()(addrinfo* a) const noexcept { freeaddrinfo(a); }
};

// host:port or [v6]:port, split as the standard library of the reference
// splits it: at the last colon.
std::unique_ptr<addrinfo, AddrInfoFree> resolve(std::string_view address, bool passive) {
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos) throw Error("invalid socket address");
    std::string host(address.substr(0, colon));
    const std::string port(address.substr(colon + 1));
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) || std::stoul(port) > 65535)
        throw Error("invalid port value");
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) {
        if (rc == EAI_SYSTEM) throw os_error(errno);
        throw Error(std::string("failed to lookup address information: ") + gai_strerror(rc));
    }
    return std::unique_ptr<addrinfo, AddrInfoFree>(found);
}

// One non-blocking connect, waited for at most 3 s.
Socket connect_one(const addrinfo& a) {
    Socket s(::socket(a.ai_family, a.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a.ai_protocol));
    if (!s) throw os_error(errno);
    if (::connect(s.fd(), a.ai_addr, a.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) throw os_error(errno);
        pollfd p{s.fd(), POLLOUT, 0};
        const auto limit = std::chrono::steady_clock::now() + kConnectTimeout;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
            if (left.count() <= 0) throw os_error(ETIMEDOUT);
            const int rc = ::poll(&p, 1, static_cast<int>(left.count()));
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0) throw os_error(errno);
            if (rc == 0) throw os_error(ETIMEDOUT);
            break;
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) throw os_error(errno);
        if (err != 0) throw os_error(err);
    }
    set_blocking(s.fd(), true);
    return s;
}

}  // namespace

void hold_little_unsent(int fd) {
    const int bytes = static_cast<int>(kUnsentLimit);
    if (setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &bytes, sizeof bytes) != 0) throw os_error(errno);
}

Socket::~Socket() {
    if (fd_ >= 0) ::close(fd_);
}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Instant DeadlineHolder::get() const {
    std::lock_guard lock(mutex_);
    if (poisoned_) throw Error("session deadline unavailable");
    return deadline_;
}

void DeadlineHolder::extend(Instant instant) noexcept {
    std::lock_guard lock(mutex_);
    if (!poisoned_ && instant > deadline_) deadline_ = instant;
}

void DeadlineHolder::set(Instant instant) noexcept {
    std::lock_guard lock(mutex_);
    if (!poisoned_) deadline_ = instant;
}

void DeadlineHolder::poison() noexcept {
    std::lock_guard lock(mutex_);
    poisoned_ = true;
}

TcpSession::TcpSession(Socket socket, std::shared_ptr<DeadlineHolder> deadline, const MonotonicClock& clock)
    : socket_(std::move(socket)), deadline_(std::move(deadline)), clock_(&clock) {}

std::chrono::nanoseconds tcp_remaining_timeout(const DeadlineHolder& deadline, const MonotonicClock& clock) {
    const Instant remaining = deadline.get() - clock.now_ns();
    if (remaining <= 0) throw Error("TCP session deadline exceeded", kTimedOut);
    return std::min<std::chrono::nanoseconds>(std::chrono::nanoseconds(remaining), kSocketTimeout);
}

std::size_t TcpSession::read(std::span<std::uint8_t> buffer) {
    for (;;) {
        set_timeout(socket_.fd(), SO_RCVTIMEO, tcp_remaining_timeout(*deadline_, *clock_));
        const ssize_t n = ::recv(socket_.fd(), buffer.data(), buffer.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR || would_block(errno)) continue;
        throw os_error(errno);
    }
}

std::size_t TcpSession::write(ByteView bytes) {
    for (;;) {
        set_timeout(socket_.fd(), SO_SNDTIMEO, tcp_remaining_timeout(*deadline_, *clock_));
        const ssize_t n = ::send(socket_.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR || would_block(errno)) continue;
        throw os_error(errno);
    }
}

PrefixedTcpSession::PrefixedTcpSession(Bytes replay, TcpSession tcp, std::optional<Uuid> route)
    : replay_(std::move(replay)), tcp_(std::move(tcp)), deadline_(tcp_.deadline()), route_(route) {}

std::size_t PrefixedTcpSession::read(std::span<std::uint8_t> buffer) {
    if (position_ < replay_.size()) {
        const std::size_t n = std::min(buffer.size(), replay_.size() - position_);
        std::memcpy(buffer.data(), replay_.data() + position_, n);
        position_ += n;
        return n;
    }
    return tcp_.read(buffer);
}

TcpSession open_tcp_session(Socket socket, std::chrono::milliseconds duration, const MonotonicClock& clock) {
    set_stream_options(socket.fd());
    auto deadline = std::make_shared<DeadlineHolder>(
        clock.now_ns() + std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
    return TcpSession(std::move(socket), std::move(deadline), clock);
}

Socket connect_tcp(std::string_view address) {
    const auto found = resolve(address, false);
    std::optional<Error> last;
    std::size_t tried = 0;
    for (const addrinfo* a = found.get(); a && tried < kMaxDialAddresses; a = a->ai_next, ++tried) {
        Socket s;
        try {
            s = connect_one(*a);
        } catch (const Error& e) {
            last = e;
            continue;
        }
        set_stream_options(s.fd());
        return s;
    }
    if (!last) throw Error("address did not resolve");
    throw *last;
}

std::unique_ptr<SessionStream> dial_tcp_sync(std::string_view address) {
    return std::make_unique<TcpSession>(open_tcp_session(connect_tcp(address), kSyncDialDeadline));
}

std::unique_ptr<SessionStream> dial_tcp_pairing(std::string_view address) {
    return std::make_unique<TcpSession>(open_tcp_session(connect_tcp(address), kPairingDialDeadline));
}

std::optional<Uuid> first_frame_route(ByteView frame) {
    constexpr std::size_t at = noise::kKeyLength;
    if (frame.size() != at + kRouteTag.size() + 16) return std::nullopt;
    if (as_chars(frame.subspan(at, kRouteTag.size())) != kRouteTag) return std::nullopt;
    Uuid route;
    std::memcpy(route.bytes.data(), frame.data() + at + kRouteTag.size(), 16);
    return route;
}

PrefixedTcpSession read_first_frame_route(Socket accepted, const MonotonicClock& clock) {
    set_blocking(accepted.fd(), true);
    TcpSession tcp = open_tcp_session(std::move(accepted), kSyncDialDeadline, clock);
    const Bytes frame = read_handshake_frame(tcp);
    Bytes replay(4 + frame.size());
    put_frame_length(replay.data(), frame.size());
    std::memcpy(replay.data() + 4, frame.data(), frame.size());
    const auto route = first_frame_route(frame);
    return PrefixedTcpSession(std::move(replay), std::move(tcp), route);
}

Socket listen_tcp(std::string_view address) {
    const auto found = resolve(address, true);
    std::optional<Error> last;
    for (const addrinfo* a = found.get(); a; a = a->ai_next) {
        Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (!s) {
            last = os_error(errno);
            continue;
        }
        const int on = 1;
        setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(s.fd(), a->ai_addr, a->ai_addrlen) != 0 || ::listen(s.fd(), kListenBacklog) != 0) {
            last = os_error(errno);
            continue;
        }
        return s;
    }
    if (!last) throw Error("address did not resolve");
    throw *last;
}

std::uint16_t local_port(const Socket& socket) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) throw os_error(errno);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

std::optional<Socket> accept_tcp(const Socket& listener, std::chrono::milliseconds timeout) {
    pollfd p{listener.fd(), POLLIN, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) throw os_error(errno);
        if (rc == 0) return std::nullopt;
        break;
    }
    Socket s(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!s) throw os_error(errno);
    return s;
}

void set_nonblocking(const Socket& listener) {
    const int flags = ::fcntl(listener.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(listener.fd(), F_SETFL, flags | O_NONBLOCK) != 0) throw os_error(errno);
}

std::optional<Socket> accept_pending(const Socket& listener) {
    Socket s(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (s) {
        // The answering side writes small frames too (acknowledgements,
        // replies); Nagle would hold each one for the caller's delayed ACK.
        set_no_delay(s.fd());
        hold_little_unsent(s.fd());
        return s;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return std::nullopt;
    throw os_error(errno);
}

}  // namespace korvale::network
