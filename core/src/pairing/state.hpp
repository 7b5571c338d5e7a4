#pragma once
// The pairing state a logbook session keeps: its window (the code, the
// attempts, the one device waiting for the operator's answer) and its own
// request to join another device; and what pairing needs of the session that
// keeps it. The session holds the state under its connection-state lock.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/monotonic.hpp"
#include "crypto/records.hpp"
#include "json/json.hpp"

namespace korvale::pairing {

// A device that gave the right pairing code and waits to be admitted.
struct PendingPairing {
    std::string number;  // the comparison number both devices show
    crypto::Device device;
    bool operator==(const PendingPairing&) const = default;
};

// Carries the operator's one answer to the device that waits for it. The
// waiting side stops listening when it gives up; a later send then fails.
class PairingReply {
public:
    // False when nobody listens any more.
    bool send(bool accept) {
        std::lock_guard lock(mutex_);
        if (!listening_ || answer_) return false;
        answer_ = accept;
        changed_.notify_all();
        return true;
    }
    // The answer, if one came before the wait of `slice` ended.
    std::optional<bool> wait_for(std::chrono::milliseconds slice) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, slice, [&] { return answer_.has_value(); });
        return answer_;
    }
    void stop_listening() {
        std::lock_guard lock(mutex_);
        listening_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<bool> answer_;
    bool listening_ = true;
};

// This device's own request to join another one.
enum class PairingAsking { connecting, authenticated };

struct PairingState {
    std::optional<std::string> pairing_code;
    std::optional<std::int64_t> pairing_deadline_ns;  // monotonic; the window is open before it
    std::uint32_t failed_pairing_attempts = 0;
    std::optional<PendingPairing> pending_pairing;
    std::shared_ptr<PairingReply> pairing_reply;  // present while a device waits
    std::optional<PairingAsking> asking;
    std::optional<std::string> pairing_failure;
};

// The logbook session as pairing reaches it.
class PairingSite {
public:
    virtual ~PairingSite() = default;
    // Runs f on the state under the session's lock; throws the lock's error
    // when the state is poisoned, and poisons it when f throws.
    virtual void with_pairing_state(const std::function<void(PairingState&)>& f) = 0;
    virtual const MonotonicClock& monotonic_clock() const noexcept = 0;
    // Tells the front end that what it shows changed.
    virtual void notify_changed() = 0;
    virtual bool closed() const noexcept = 0;
};

constexpr auto json_record(json::type_t<PendingPairing>) {
    return json::record<PendingPairing>("PendingPairing", json::field("number", &PendingPairing::number),
                                        json::field("device", &PendingPairing::device));
}
constexpr auto json_enum(json::type_t<PairingAsking>) {
    return json::enumeration<PairingAsking>(
        {{PairingAsking::connecting, "connecting"}, {PairingAsking::authenticated, "authenticated"}});
}

}  // namespace korvale::pairing
