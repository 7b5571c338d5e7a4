#include "network/p2p_framing.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "network/frames.hpp"

namespace korvale::network {

namespace {

enum FrameType : std::uint8_t {
    kHello = 1,
    kAccept = 2,
    kRefuse = 3,
    kData = 4,
    kFinish = 5,
    kFinishTaken = 6,
    kClose = 7,
};

constexpr std::size_t kHeader = 5;
constexpr std::size_t kControlLimit = 1024;
// A close is told to the peer without waiting on a pipe that does not move.
constexpr std::chrono::milliseconds kCloseSendLimit{200};

using Clock = std::chrono::steady_clock;

// Waits for the socket to be ready by deadline (none: without limit).
void wait_ready(int fd, short events, std::optional<Clock::time_point> deadline, const CancelFlag& cancelled = {}) {
    for (;;) {
        int timeout = -1;
        if (cancelled && cancelled->load()) throw Error("transport closed");
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) throw Error("timed out", kTimedOut);
            timeout = static_cast<int>(std::min<long long>(left, 100));
        }
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, timeout);
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) throw os_error(errno);
        if (rc > 0) return;
    }
}

// Reads exactly n bytes; false at a clean end before the first byte.
bool read_all(int fd, std::uint8_t* out, std::size_t n, std::optional<Clock::time_point> deadline,
              const CancelFlag& cancelled = {}) {
    std::size_t got = 0;
    while (got < n) {
        if (deadline) wait_ready(fd, POLLIN, deadline, cancelled);
        const ssize_t r = ::recv(fd, out + got, n - got, 0);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            continue;
        }
        if (r == 0) {
            if (got == 0) return false;
            throw Error("connection lost");
        }
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        throw os_error(errno);
    }
    return true;
}

void send_all(int fd, ByteView bytes, std::optional<Clock::time_point> deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (deadline) wait_ready(fd, POLLOUT, deadline);
        const ssize_t r =
            ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | (deadline ? MSG_DONTWAIT : 0));
        if (r >= 0) {
            sent += static_cast<std::size_t>(r);
            continue;
        }
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        throw os_error(errno);
    }
}

Bytes frame(std::uint8_t type, ByteView payload) {
    Bytes out(kHeader + payload.size());
    out[0] = type;
    put_be32(out.data() + 1, static_cast<std::uint32_t>(payload.size()));
    if (!payload.empty()) std::memcpy(out.data() + kHeader, payload.data(), payload.size());
    return out;
}

struct Frame {
    std::uint8_t type = 0;
    Bytes payload;
};

// The next frame; none at a clean end of the pipe.
std::optional<Frame> read_frame(int fd, std::optional<Clock::time_point> deadline, const CancelFlag& cancelled = {}) {
    std::uint8_t header[kHeader];
    if (!read_all(fd, header, kHeader, deadline, cancelled)) return std::nullopt;
    Frame f;
    f.type = header[0];
    const std::uint32_t n = get_be32(header + 1);
    const std::size_t limit = f.type == kData ? kFrameDataLimit : kControlLimit;
    if (n > limit) throw Error("invalid frame from the peer");
    f.payload.resize(n);
    if (n > 0 && !read_all(fd, f.payload.data(), n, deadline, cancelled)) throw Error("connection lost");
    return f;
}

}  // namespace

void dial_handshake(const Socket& socket, const EndpointId& target, Clock::time_point deadline,
                    const CancelFlag& cancelled) {
    Bytes hello(1 + kMeshAlpn.size() + target.size());
    hello[0] = static_cast<std::uint8_t>(kMeshAlpn.size());
    std::copy(target.begin(), target.end(), std::copy(kMeshAlpn.begin(), kMeshAlpn.end(), hello.begin() + 1));
    std::optional<Frame> answer;
    try {
        send_all(socket.fd(), frame(kHello, hello), deadline);
    } catch (const Error&) {
        // A full peer refuses without waiting for the hello and hangs up, so
        // the hello can meet a closed pipe while the refusal waits unread.
        try {
            answer = read_frame(socket.fd(), deadline, cancelled);
        } catch (const Error&) {
        }
        if (!answer || answer->type != kRefuse) throw;
    }
    if (!answer) answer = read_frame(socket.fd(), deadline, cancelled);
    if (!answer) throw Error("connection lost");
    if (answer->type == kRefuse) throw Error("refused by the peer");
    if (answer->type != kAccept) throw Error("invalid frame from the peer");
}

PeerHello read_hello(const Socket& socket, Clock::time_point deadline, const CancelFlag& cancelled) {
    const auto f = read_frame(socket.fd(), deadline, cancelled);
    if (!f) throw Error("connection lost");
    if (f->type != kHello || f->payload.empty()) throw Error("invalid frame from the peer");
    const std::size_t n = f->payload[0];
    if (f->payload.size() != 1 + n + 32) throw Error("invalid frame from the peer");
    PeerHello hello;
    hello.alpn.assign(f->payload.begin() + 1, f->payload.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    std::copy(f->payload.begin() + 1 + static_cast<std::ptrdiff_t>(n), f->payload.end(), hello.target.begin());
    return hello;
}

void answer_hello(const Socket& socket, bool accept) {
    send_all(socket.fd(), frame(accept ? kAccept : kRefuse, {}), Clock::now() + kCloseSendLimit);
}

FramedStream::FramedStream(Socket socket, std::chrono::milliseconds keep_alive)
    : socket_(std::move(socket)), keep_alive_(keep_alive), last_sent_(Clock::now()) {
    reader_ = std::thread([this] { reader(); });
    try {
        keeper_ = std::thread([this] { keeper(); });
    } catch (...) {
        close(0, "");
        reader_.join();
        throw;
    }
}

FramedStream::~FramedStream() {
    close(0, "");
    if (reader_.joinable()) reader_.join();
    if (keeper_.joinable()) keeper_.join();
}

void FramedStream::keeper() {
    auto next = Clock::now() + keep_alive_;
    std::unique_lock lock(mutex_);
    while (!changed_.wait_until(lock, next, [&] { return closed_ || failure_.has_value(); })) {
        lock.unlock();
        bool broken = false;
        {
            // A frame on its way is proof enough of life, and a pipe that
            // takes nothing more now is not waited on: either way, nothing
            // is sent until an interval after this.
            std::unique_lock writing(write_mutex_, std::try_to_lock);
            const auto now = Clock::now();
            next = now + keep_alive_;
            pollfd p{socket_.fd(), POLLOUT, 0};
            if (writing.owns_lock() && now < last_sent_ + keep_alive_) {
                next = last_sent_ + keep_alive_;
            } else if (writing.owns_lock() && ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0) {
                try {
                    send_all(socket_.fd(), frame(kData, {}), std::nullopt);
                    last_sent_ = Clock::now();
                    next = last_sent_ + keep_alive_;
                } catch (const Error&) {
                    // The reader or the next write tells why the pipe
                    // broke, a close frame from the peer included.
                    broken = true;
                }
            }
        }
        if (broken) return;
        lock.lock();
    }
}

void FramedStream::fail(std::string text) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(text);
    changed_.notify_all();
}

void FramedStream::reader() {
    try {
        for (;;) {
            const auto f = read_frame(socket_.fd(), std::nullopt);
            if (!f) {
                fail("connection lost");
                return;
            }
            switch (f->type) {
                case kData: {
                    std::unique_lock lock(mutex_);
                    // Room for eight chunks: a reader that falls behind holds
                    // the peer back through the pipe.
                    changed_.wait(lock, [&] { return incoming_.size() < 8 || closed_ || failure_; });
                    if (closed_ || failure_) return;
                    if (!f->payload.empty()) incoming_.push_back(std::move(f->payload));
                    changed_.notify_all();
                    break;
                }
                case kFinish: {
                    {
                        std::lock_guard lock(mutex_);
                        peer_finished_ = true;
                        changed_.notify_all();
                    }
                    send_frame(kFinishTaken, {});
                    break;
                }
                case kFinishTaken: {
                    std::lock_guard lock(mutex_);
                    finish_taken_ = true;
                    changed_.notify_all();
                    break;
                }
                case kClose: {
                    if (f->payload.size() < 4) throw Error("invalid frame from the peer");
                    const std::uint32_t code = get_be32(f->payload.data());
                    const std::string reason(f->payload.begin() + 4, f->payload.end());
                    fail(fmt::format("closed by peer: {}: {}", code, reason));
                    return;
                }
                default: throw Error("invalid frame from the peer");
            }
        }
    } catch (const Error& e) {
        fail(e.message());
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void FramedStream::send_frame(std::uint8_t type, ByteView payload) {
    std::lock_guard lock(write_mutex_);
    send_all(socket_.fd(), frame(type, payload), std::nullopt);
    last_sent_ = Clock::now();
}

std::size_t FramedStream::write(ByteView bytes) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) throw Error("connection closed");
        if (failure_) throw Error(*failure_);
    }
    const std::size_t n = std::min(bytes.size(), kFrameDataLimit);
    try {
        send_frame(kData, bytes.first(n));
    } catch (const Error& e) {
        std::lock_guard lock(mutex_);
        throw Error(closed_ ? std::string("connection closed") : failure_ ? *failure_ : e.message());
    }
    return n;
}

void FramedStream::finish() { send_frame(kFinish, {}); }

void FramedStream::wait_until_read(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return finish_taken_ || closed_ || failure_.has_value(); });
}

std::size_t FramedStream::read(std::span<std::uint8_t> buffer) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !incoming_.empty() || peer_finished_ || closed_ || failure_; });
    if (!incoming_.empty()) {
        Bytes& front = incoming_.front();
        const std::size_t n = std::min(buffer.size(), front.size() - position_);
        std::memcpy(buffer.data(), front.data() + position_, n);
        position_ += n;
        if (position_ == front.size()) {
            incoming_.pop_front();
            position_ = 0;
            changed_.notify_all();
        }
        return n;
    }
    if (peer_finished_) return 0;
    if (closed_) throw Error("connection closed");
    throw Error(*failure_);
}

void FramedStream::close(std::uint32_t code, std::string_view reason) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        changed_.notify_all();
    }
    Bytes payload(4);
    put_be32(payload.data(), code);
    payload.insert(payload.end(), reason.begin(), reason.end());
    // A writer stuck on a full pipe holds the write lock: the close then goes
    // without its frame. A keep-alive holds it only a moment, so that is
    // waited for.
    std::unique_lock lock(write_mutex_, kCloseSendLimit);
    if (lock.owns_lock()) {
        try {
            send_all(socket_.fd(), frame(kClose, payload), Clock::now() + kCloseSendLimit);
        } catch (const Error&) {
        }
    }
    ::shutdown(socket_.fd(), SHUT_RDWR);
}

void SocketAttempt::refuse() {
    try {
        answer_hello(socket_, false);
    } catch (const Error&) {
        // a dialler that already left needs no answer
    }
}

std::unique_ptr<PeerStream> SocketAttempt::accept(Clock::time_point deadline) {
    PeerHello hello;
    try {
        hello = read_hello(socket_, deadline, cancelled_);
    } catch (const Error& e) {
        throw Error("stream failed: " + e.message());
    }
    // Another protocol, or a caller that meant another endpoint (an address
    // left behind by a device that moved), is turned away.
    if (hello.alpn != kMeshAlpn || hello.target != own_) {
        refuse();
        throw Error("stream failed: refused");
    }
    answer_hello(socket_, true);
    return std::make_unique<FramedStream>(std::move(socket_), keep_alive_);
}

bool AttemptQueue::push(std::unique_ptr<PeerAttempt> attempt) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    attempts_.push_back(std::move(attempt));
    changed_.notify_all();
    return true;
}

std::unique_ptr<PeerAttempt> AttemptQueue::pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !attempts_.empty() || closed_; });
    if (closed_) return nullptr;
    auto attempt = std::move(attempts_.front());
    attempts_.pop_front();
    return attempt;
}

void AttemptQueue::close() {
    std::deque<std::unique_ptr<PeerAttempt>> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(attempts_);
    changed_.notify_all();
}

}  // namespace korvale::network
