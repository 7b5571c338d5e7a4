#pragma once
// Direct TCP sessions: a connected socket as a SessionStream whose every
// blocking call lasts at most 5 s and never past the session's deadline.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "base/ids.hpp"
#include "base/monotonic.hpp"
#include "network/session_stream.hpp"

namespace korvale::network {

inline constexpr std::chrono::seconds kSocketTimeout{5};
inline constexpr std::chrono::seconds kConnectTimeout{3};
inline constexpr std::size_t kMaxDialAddresses = 8;
inline constexpr std::chrono::seconds kSyncDialDeadline{30};
inline constexpr std::chrono::seconds kPairingDialDeadline{120};

// An owned socket descriptor, closed when it goes away.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) noexcept : fd_(fd) {}
    ~Socket();
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The deadline of one connection, shared by whoever may extend it. A holder
// marked poisoned refuses reads and writes and ignores extensions.
class DeadlineHolder {
public:
    explicit DeadlineHolder(Instant deadline) : deadline_(deadline) {}
    // The deadline, or "session deadline unavailable".
    Instant get() const;
    void extend(Instant instant) noexcept;
    // Earlier or later.
    void set(Instant instant) noexcept;
    void poison() noexcept;

private:
    mutable std::mutex mutex_;
    Instant deadline_;
    bool poisoned_ = false;
};

class TcpSession final : public SessionStream {
public:
    TcpSession(Socket socket, std::shared_ptr<DeadlineHolder> deadline, const MonotonicClock& clock);
    std::size_t read(std::span<std::uint8_t> buffer) override;
    std::size_t write(ByteView bytes) override;
    void extend_stream_deadline(Instant instant) override { deadline_->extend(instant); }
    void set_stream_deadline(Instant instant) override { deadline_->set(instant); }

    const std::shared_ptr<DeadlineHolder>& deadline() const noexcept { return deadline_; }
    int fd() const noexcept { return socket_.fd(); }

private:
    Socket socket_;
    std::shared_ptr<DeadlineHolder> deadline_;
    const MonotonicClock* clock_;
};

// An accepted connection whose first frame was read to find its route; reads
// give that frame again before the socket's bytes.
class PrefixedTcpSession final : public SessionStream {
public:
    PrefixedTcpSession(Bytes replay, TcpSession tcp, std::optional<Uuid> route);
    std::size_t read(std::span<std::uint8_t> buffer) override;
    std::size_t write(ByteView bytes) override { return tcp_.write(bytes); }
    void extend_stream_deadline(Instant instant) override { tcp_.extend_stream_deadline(instant); }
    void set_stream_deadline(Instant instant) override { tcp_.set_stream_deadline(instant); }

    const std::optional<Uuid>& route() const noexcept { return route_; }
    const std::shared_ptr<DeadlineHolder>& deadline() const noexcept { return deadline_; }

private:
    Bytes replay_;
    std::size_t position_ = 0;
    TcpSession tcp_;
    std::shared_ptr<DeadlineHolder> deadline_;
    std::optional<Uuid> route_;
};

// What a session's socket holds of written bytes that it has not yet sent.
// A session's deadline follows the bytes it writes, and a write is done
// once the socket took it: on a slow link, megabytes waiting in the socket
// would let the last write end minutes before the peer has the bytes, and
// the wait for its answer then ends first. So little waits that, on a
// direct TCP session, a write ends about when the link has carried it. A
// peer-to-peer stream's write returns once its queue took the bytes, so
// there the deadline can run up to that queue (some 0.5 MB) ahead of a
// slow link.
inline constexpr std::size_t kUnsentLimit = 128 * 1024;
void hold_little_unsent(int fd);

// Socket options (5 s timeouts, no delay, little unsent) and a deadline of now + duration;
// a failing option closes the socket.
TcpSession open_tcp_session(Socket socket, std::chrono::milliseconds duration,
                            const MonotonicClock& clock = steady_clock());
// The bound of the next socket call: min(time left, 5 s); "TCP session
// deadline exceeded" (timed out) once it is reached.
std::chrono::nanoseconds tcp_remaining_timeout(const DeadlineHolder& deadline, const MonotonicClock& clock);

// host:port through the system resolver; the first 8 addresses, 3 s each.
Socket connect_tcp(std::string_view address);
std::unique_ptr<SessionStream> dial_tcp_sync(std::string_view address);
std::unique_ptr<SessionStream> dial_tcp_pairing(std::string_view address);

// Reads the first frame of an accepted connection under a 30 s deadline;
// route is the collection after "korvale-route/1:" in a 64-byte frame.
PrefixedTcpSession read_first_frame_route(Socket accepted, const MonotonicClock& clock = steady_clock());

// The route carried by a first frame, if any.
std::optional<Uuid> first_frame_route(ByteView frame);

// A listening socket on a local address ("127.0.0.1:0" picks a port), and
// its port; accept waits at most timeout for a caller.
Socket listen_tcp(std::string_view address);
std::uint16_t local_port(const Socket& socket);
std::optional<Socket> accept_tcp(const Socket& listener, std::chrono::milliseconds timeout);

// Makes a listener's accept return at once; accept_pending then gives
// nothing while no caller waits and throws any other failure.
void set_nonblocking(const Socket& listener);
std::optional<Socket> accept_pending(const Socket& listener);

}  // namespace korvale::network
