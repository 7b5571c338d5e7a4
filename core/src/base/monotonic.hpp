#pragma once
// Elapsed time for timeouts and ages: never goes back, whatever the wall
// clock does. Tests use the fake one and move it by hand.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace korvale {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    // Nanoseconds from an arbitrary origin.
    virtual std::int64_t now_ns() const = 0;
};

class SteadyClock final : public MonotonicClock {
public:
    std::int64_t now_ns() const override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

inline const MonotonicClock& steady_clock() {
    static const SteadyClock clock;
    return clock;
}

// Moved by a test while other threads read it.
class FakeMonotonicClock final : public MonotonicClock {
public:
    std::int64_t now_ns() const override { return now_.load(); }
    void advance_ns(std::int64_t ns) { now_ += ns; }
    void advance_ms(std::int64_t ms) { now_ += ms * 1'000'000; }
    void advance_seconds(std::int64_t s) { now_ += s * 1'000'000'000; }

private:
    std::atomic<std::int64_t> now_{1'000'000'000};
};

}  // namespace korvale
