#pragma once
// The byte stream under a session: blocking reads and writes bounded by a
// deadline the stream keeps itself.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.hpp"
#include "base/error.hpp"

namespace korvale::network {

// A monotonic clock reading in nanoseconds (MonotonicClock::now_ns).
using Instant = std::int64_t;

inline constexpr Instant kNanosPerSecond = 1'000'000'000;

// Carried by an error that a deadline ended ("TCP session deadline
// exceeded"): the timed-out kind of error.
extern const ErrorMark kTimedOut;

class SessionStream {
public:
    virtual ~SessionStream() = default;
    // Some bytes, or 0 at the end of the stream.
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
    virtual std::size_t write(ByteView bytes) = 0;
    virtual void flush() {}
    // Moves the stream's deadline to instant when that is later; never fails.
    virtual void extend_stream_deadline(Instant instant) = 0;
    // Moves the stream's deadline to instant, earlier or later: a short wait
    // that follows a long one must be able to end first. Never fails.
    virtual void set_stream_deadline(Instant instant) = 0;

    // "failed to fill whole buffer" when the stream ends first.
    void read_exact(std::span<std::uint8_t> buffer);
    // "failed to write whole buffer" when a write takes nothing.
    void write_all(ByteView bytes);
};

}  // namespace korvale::network
