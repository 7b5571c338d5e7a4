#pragma once
// The framing every peer-to-peer connection carries inside its byte pipe,
// on the direct path and through a relay alike: the relay's pipe has no
// usable end of stream, so ends, acknowledgements, refusals and the close
// code and reason travel as frames of their own. A frame is a type byte and
// a 32-bit big-endian length, then the payload.
//
// The dialler opens with a hello (the application protocol and the id of
// the endpoint it means to reach); the acceptor answers accept or refuse.
// Then: data (at most 65,536 bytes), finish, the acknowledgement that a
// finish was taken in, and close (a 32-bit code and the reason).
//
// A relay ends a pipe one of whose sides stays silent past its network
// timeout (strelaysrv's two minutes by default, 45 s as the README runs it,
// whatever its operator sets), and a side that only receives, a device
// taking in a first sync, sends nothing for minutes. Each side therefore
// sends an empty data frame once it has sent nothing for kFrameKeepAlive:
// every korvale reader, older ones too, takes an empty data frame and drops
// it. It carries no bytes up to the session, so a peer that sends nothing
// of its own is still cut at the session's deadline.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "network/p2p_transport.hpp"
#include "network/tcp.hpp"

namespace korvale::network {

inline constexpr std::size_t kFrameDataLimit = 65536;
inline constexpr std::chrono::milliseconds kFrameKeepAlive{5000};

using EndpointId = std::array<std::uint8_t, 32>;

// What a dialler's hello asked for.
struct PeerHello {
    std::string alpn;
    EndpointId target{};
};

// Set when the transport closes: waits of handshakes in progress end.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// Sends the hello and waits for the answer by `deadline`; throws "refused by
// the peer" or the pipe's failure.
void dial_handshake(const Socket& socket, const EndpointId& target, std::chrono::steady_clock::time_point deadline,
                    const CancelFlag& cancelled);
// Reads the dialler's hello by `deadline`.
PeerHello read_hello(const Socket& socket, std::chrono::steady_clock::time_point deadline, const CancelFlag& cancelled);
// The acceptor's answer.
void answer_hello(const Socket& socket, bool accept);

// One accepted or dialled connection, past its hello. A reader thread of
// its own takes frames in as they come, so acknowledgements and closes are
// seen whether or not anyone reads data; data waits in a bounded queue.
class FramedStream final : public PeerStream {
public:
    explicit FramedStream(Socket socket, std::chrono::milliseconds keep_alive = kFrameKeepAlive);
    ~FramedStream() override;
    FramedStream(const FramedStream&) = delete;
    FramedStream& operator=(const FramedStream&) = delete;

    std::size_t write(ByteView bytes) override;
    void finish() override;
    void wait_until_read(std::chrono::milliseconds limit) override;
    std::size_t read(std::span<std::uint8_t> buffer) override;
    void close(std::uint32_t code, std::string_view reason) override;

private:
    void reader();
    void keeper();
    void send_frame(std::uint8_t type, ByteView payload);
    void fail(std::string text);

    Socket socket_;
    std::chrono::milliseconds keep_alive_;
    std::timed_mutex write_mutex_;
    std::chrono::steady_clock::time_point last_sent_;  // under write_mutex_
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Bytes> incoming_;
    std::size_t position_ = 0;  // of the first incoming chunk
    bool peer_finished_ = false;
    bool finish_taken_ = false;  // the peer acknowledged our finish
    bool closed_ = false;        // closed here
    std::optional<std::string> failure_;
    std::thread reader_;
    std::thread keeper_;
};

// An attempt that arrived on a socket (a direct caller, or a relay session
// joined for an invitation): its hello is read when it is accepted.
class SocketAttempt final : public PeerAttempt {
public:
    SocketAttempt(Socket socket, EndpointId own, CancelFlag cancelled,
                  std::chrono::milliseconds keep_alive = kFrameKeepAlive)
        : socket_(std::move(socket)), own_(own), cancelled_(std::move(cancelled)), keep_alive_(keep_alive) {}
    void refuse() override;
    std::unique_ptr<PeerStream> accept(std::chrono::steady_clock::time_point deadline) override;

private:
    Socket socket_;
    EndpointId own_;
    CancelFlag cancelled_;
    std::chrono::milliseconds keep_alive_;
};

// The attempts a transport has taken in and not yet handed out.
class AttemptQueue {
public:
    // False once closed (the attempt is dropped).
    bool push(std::unique_ptr<PeerAttempt> attempt);
    // Blocks; none once closed.
    std::unique_ptr<PeerAttempt> pop();
    void close();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<PeerAttempt>> attempts_;
    bool closed_ = false;
};

}  // namespace korvale::network
