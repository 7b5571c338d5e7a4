#pragma once
// The peer-to-peer endpoint of one logbook: a thread "korvale-p2p" that
// binds the transport, waits until it is reachable and then serves two
// bounded hand-overs to blocking code: the dial queue (p2p_dial_from_thread)
// and the session inbox (next_p2p_session). Every session is a P2pSession:
// a SessionStream whose bytes a transfer task of the endpoint moves between
// two queues of eight chunks and the transport's stream, and which the task
// closes with code 0 and "session deadline exceeded" once its deadline
// passes.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "base/error.hpp"
#include "network/p2p_framing.hpp"
#include "network/p2p_transport.hpp"
#include "network/session_stream.hpp"

namespace korvale::network {

inline constexpr std::size_t kP2pQueue = 8;  // dial queue, inbox, chunks each way
inline constexpr std::size_t kP2pSlots = 8;  // dial slots, accept slots
inline constexpr std::size_t kP2pReadBuffer = 65536;

// Carried by the start failure of an endpoint whose relay did not answer
// within the readiness wait.
extern const ErrorMark kNoRelayAnswered;

// The endpoint's waits; tests shorten them.
struct P2pTimings {
    std::chrono::milliseconds start_wait{35'000};
    std::chrono::milliseconds readiness_wait{30'000};
    std::chrono::milliseconds session_time_limit{30'000};
    // Run by the dial service before it takes each request; tests hold the
    // service there to fill its queue.
    std::function<void()> before_take;
};

// A counting semaphore whose permits are taken without waiting.
class P2pSlots {
public:
    class Permit {
    public:
        explicit Permit(std::shared_ptr<P2pSlots> owner) noexcept : owner_(std::move(owner)) {}
        Permit(Permit&&) noexcept = default;
        Permit& operator=(Permit&&) noexcept = default;
        ~Permit();

    private:
        std::shared_ptr<P2pSlots> owner_;
    };
    explicit P2pSlots(std::size_t permits) : free_(permits) {}
    static std::optional<Permit> try_take(const std::shared_ptr<P2pSlots>& slots);
    std::size_t free() const;

private:
    mutable std::mutex mutex_;
    std::size_t free_;
};

struct P2pShared;  // what a P2pSession shares with its transfer task

class P2pSession final : public SessionStream {
public:
    explicit P2pSession(std::shared_ptr<P2pShared> shared) : shared_(std::move(shared)) {}
    ~P2pSession() override;
    P2pSession(const P2pSession&) = delete;
    P2pSession& operator=(const P2pSession&) = delete;

    std::size_t read(std::span<std::uint8_t> buffer) override;
    std::size_t write(ByteView bytes) override;
    void extend_stream_deadline(Instant instant) override;
    void set_stream_deadline(Instant instant) override;

    // Marks the deadline cell unusable, as a thread that failed holding it
    // would leave it.
    void poison_deadline();
    // Ends the session from any thread, as a stopping endpoint would: its
    // transfer task lets go and blocked reads and writes return.
    std::function<void()> cutter() const;

private:
    void check_deadline() const;
    void move_deadline(Instant instant, bool only_later);

    Bytes buffer_;
    std::shared_ptr<P2pShared> shared_;
    std::size_t position_ = 0;
};

struct P2pCore;  // the endpoint's shared state, also held by its threads

class P2pEndpoint {
public:
    P2pEndpoint(std::shared_ptr<P2pCore> core, std::string route_address, std::thread thread);
    // Closes the endpoint and waits for its thread.
    ~P2pEndpoint();
    P2pEndpoint(const P2pEndpoint&) = delete;
    P2pEndpoint& operator=(const P2pEndpoint&) = delete;

    // This device's route address as the endpoint reported it at start.
    const std::string& route_address() const noexcept { return route_address_; }
    P2pCore& core() noexcept { return *core_; }
    // Marks the inbox lock unusable, as a taker that failed holding it
    // would leave it.
    void poison_inbox();

private:
    friend void close_p2p_endpoint(P2pEndpoint& endpoint);
    friend void close_and_wait_p2p_endpoint(P2pEndpoint& endpoint);
    friend std::unique_ptr<P2pSession> next_p2p_session(P2pEndpoint& endpoint);

    std::shared_ptr<P2pCore> core_;
    std::string route_address_;
    std::mutex inbox_mutex_;
    bool inbox_poisoned_ = false;
    std::mutex shutdown_mutex_;
    bool shutdown_sent_ = false;
    std::mutex thread_mutex_;
    std::thread thread_;
};

// The real transport: direct TCP, and the relay when one is set. Its
// streams send a keep-alive after `keep_alive` without a frame (tests
// shorten it to meet a relay of a short network timeout).
PeerTransportFactory net_transport_factory(std::chrono::milliseconds keep_alive = kFrameKeepAlive);

// Checks the relay setting and the transport secret, starts the endpoint's
// thread and waits for it to become reachable.
std::shared_ptr<P2pEndpoint> start_p2p_endpoint(std::string_view transport_secret,
                                                const std::optional<std::string>& relay,
                                                const PeerTransportFactory& factory = net_transport_factory(),
                                                const P2pTimings& timings = {});

// Starts the shutdown; returns at once. A second call does nothing.
void close_p2p_endpoint(P2pEndpoint& endpoint);
// Closes the endpoint and waits until its thread has ended.
void close_and_wait_p2p_endpoint(P2pEndpoint& endpoint);

// The next accepted session; "p2p endpoint closed" once the inbox is closed
// and empty.
std::unique_ptr<P2pSession> next_p2p_session(P2pEndpoint& endpoint);

// Dials the peer of a route address through the endpoint; blocks until the
// dial is answered (at most the session time limit once it started).
std::unique_ptr<SessionStream> p2p_dial_from_thread(P2pEndpoint& endpoint, std::string_view route_address);

// The endpoint's free dial and accept slots and its waiting dials, for tests.
std::size_t p2p_free_dial_slots(P2pEndpoint& endpoint);
std::size_t p2p_free_accept_slots(P2pEndpoint& endpoint);
std::size_t p2p_waiting_dials(P2pEndpoint& endpoint);

}  // namespace korvale::network
