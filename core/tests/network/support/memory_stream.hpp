/*
 * Two Pipe objects, one for each direction, join a pair of MemoryStream ends: what one end writes
 * is appended to its out pipe, and the other end's read takes it from the front of that same pipe.
 * stream_over gives a single end over fixed input and stream_pair two crossed ends. session_pair
 * runs the dialling and the answering handshake over such a pair, the answering one on its own
 * thread, because a read blocks until the other side has written or closed.
 */
#pragma once
// In-memory streams for the session layer's tests: a blocking pipe in each
// direction, so two ends can run a handshake on two threads, and a record of
// the deadline extensions the session asked for.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "network/noise_session.hpp"
#include "network/session_stream.hpp"

namespace korvale::testing_support {

// The mutex guards the other members, and ready is signalled after bytes are added or the pipe is
// closed. It is held by shared_ptr, so a test can still look at it when the streams are gone.
struct Pipe {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::uint8_t> bytes;
    bool closed = false;
    // Counts all bytes ever written; a read shortens bytes but leaves this alone.
    std::size_t written = 0;
};

class MemoryStream final : public network::SessionStream {
public:
    MemoryStream(std::shared_ptr<Pipe> in, std::shared_ptr<Pipe> out) : in_(std::move(in)), out_(std::move(out)) {}
    // Closing here wakes a reader that is blocked on the other end when this side is destroyed.
    ~MemoryStream() override { close(); }

    std::size_t read(std::span<std::uint8_t> buffer) override {
        std::unique_lock lock(in_->mutex);
        // Bytes queued before a close are still delivered: with 3 left and a buffer of 8, this
        // read gives 3 and the next gives 0, the end of the stream.
        in_->ready.wait(lock, [&] { return !in_->bytes.empty() || in_->closed; });
        const std::size_t n = std::min(buffer.size(), in_->bytes.size());
        std::copy_n(in_->bytes.begin(), n, buffer.begin());
        in_->bytes.erase(in_->bytes.begin(), in_->bytes.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    std::size_t write(ByteView bytes) override {
        std::lock_guard lock(out_->mutex);
        // close() sets this same flag, so a write after this end's own close throws as well.
        if (out_->closed) throw Error("Broken pipe (os error 32)");
        out_->bytes.insert(out_->bytes.end(), bytes.begin(), bytes.end());
        out_->written += bytes.size();
        out_->ready.notify_all();
        return bytes.size();
    }
    // An earlier instant leaves the record as it is, while set_stream_deadline replaces it in
    // either direction.
    void extend_stream_deadline(network::Instant instant) override { extended = std::max(extended, instant); }
    void set_stream_deadline(network::Instant instant) override { extended = instant; }
    // Ends only the direction this end writes to; the peer can go on writing into the other pipe.
    void close() {
        std::lock_guard lock(out_->mutex);
        out_->closed = true;
        out_->ready.notify_all();
    }

    network::Instant extended = 0;

private:
    std::shared_ptr<Pipe> in_;
    std::shared_ptr<Pipe> out_;
};

// A stream that reads the given bytes and then ends; what is written is kept.
inline std::unique_ptr<MemoryStream> stream_over(ByteView input, std::shared_ptr<Pipe>* written = nullptr) {
    auto in = std::make_shared<Pipe>();
    in->bytes.assign(input.begin(), input.end());
    // Closed before the first read, so a reader gets the input and then the end, and does not
    // block for more.
    in->closed = true;
    auto out = std::make_shared<Pipe>();
    if (written) *written = out;
    return std::make_unique<MemoryStream>(in, out);
}

struct StreamPair {
    std::unique_ptr<MemoryStream> a;
    std::unique_ptr<MemoryStream> b;
    std::shared_ptr<Pipe> a_to_b;
    std::shared_ptr<Pipe> b_to_a;
};

inline StreamPair stream_pair() {
    StreamPair p;
    p.a_to_b = std::make_shared<Pipe>();
    p.b_to_a = std::make_shared<Pipe>();
    // The pipes are crossed: the one a reads from is the one b writes to.
    p.a = std::make_unique<MemoryStream>(p.b_to_a, p.a_to_b);
    p.b = std::make_unique<MemoryStream>(p.a_to_b, p.b_to_a);
    return p;
}

inline constexpr std::string_view kInitiatorSecret = "a8abababababababababababababababababababababababababababababab6b";
inline constexpr std::string_view kResponderSecret = "b0cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd4d";

struct SessionPair {
    network::NoiseSession initiator;
    network::NoiseSession responder;
    MemoryStream* initiator_stream = nullptr;
    MemoryStream* responder_stream = nullptr;
    std::shared_ptr<Pipe> to_responder;  // the initiator's bytes on the wire
    std::shared_ptr<Pipe> to_initiator;
};

// Two ends of one session over memory, made by the real handshake.
inline SessionPair session_pair(const MonotonicClock& clock = steady_clock()) {
    auto streams = stream_pair();
    SessionPair p;
    // Taken before the streams are moved away below; the pointers are good only as long as the
    // streams themselves live.
    p.initiator_stream = streams.a.get();
    p.responder_stream = streams.b.get();
    p.to_responder = streams.a_to_b;
    p.to_initiator = streams.b_to_a;
    network::HandshakeOptions options;
    options.clock = &clock;
    std::exception_ptr failure;
    // An exception leaving a thread's function would end the program, so it is kept in failure and
    // rethrown after the join. The join also makes it free of races to read failure and
    // p.responder here.
    std::thread responder([&] {
        try {
            p.responder = network::respond_noise_session(std::move(streams.b), kResponderSecret, options);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        p.initiator = network::dial_noise_session(std::move(streams.a), kInitiatorSecret, std::nullopt, {}, options);
    } catch (...) {
        // The thread uses p, options and failure by reference, and destroying a std::thread that
        // was not joined ends the program, so the join comes before the rethrow. If both sides
        // failed, the dialling side's error is the one reported.
        responder.join();
        throw;
    }
    responder.join();
    if (failure) std::rethrow_exception(failure);
    return p;
}

}  // namespace korvale::testing_support
