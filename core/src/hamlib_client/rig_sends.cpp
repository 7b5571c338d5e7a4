#include "hamlib_client/rig_sends.hpp"

#include <algorithm>

namespace korvale::hamlib_client {
namespace {

// Sends in a quick row each replace the one before; a few are enough.
constexpr std::size_t kReplacedKept = 8;

template <class T>
void add_replaced(std::vector<T>& list, const T& value, const std::optional<T>& sent) {
    if (sent == value || std::find(list.begin(), list.end(), value) != list.end()) return;
    list.push_back(value);
    if (list.size() > kReplacedKept) list.erase(list.begin());
}

}  // namespace

bool RigSends::Expected::shown_by(const RigReading& reading) const {
    return (!frequency_hz || reading.frequency_hz == *frequency_hz) && (!mode || reading.mode == *mode);
}

bool RigSends::Expected::replaced_in(const RigReading& reading) const {
    auto has = [](const auto& list, const auto& value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    return (frequency_hz && reading.frequency_hz != *frequency_hz && has(replaced_hz, reading.frequency_hz)) ||
           (mode && reading.mode != *mode && has(replaced_modes, reading.mode));
}

std::uint64_t RigSends::begin(std::optional<std::uint64_t> frequency_hz, std::optional<std::string> mode) {
    std::lock_guard lock(mutex_);
    Expected next{frequency_hz, std::move(mode), {}, {}, std::nullopt};
    // What this send replaces: what the radio last showed, and what earlier
    // sends asked for and replaced in their turn.
    if (expected_) {
        for (const auto hz : expected_->replaced_hz) add_replaced(next.replaced_hz, hz, next.frequency_hz);
        for (const auto& m : expected_->replaced_modes) add_replaced(next.replaced_modes, m, next.mode);
        if (expected_->frequency_hz) add_replaced(next.replaced_hz, *expected_->frequency_hz, next.frequency_hz);
        if (expected_->mode) add_replaced(next.replaced_modes, *expected_->mode, next.mode);
    }
    if (last_) {
        add_replaced(next.replaced_hz, last_->frequency_hz, next.frequency_hz);
        add_replaced(next.replaced_modes, last_->mode, next.mode);
    }
    expected_ = std::move(next);
    ++in_flight_;
    return ++begun_;
}

void RigSends::end(std::uint64_t ticket, bool took_effect, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    --in_flight_;
    if (ticket != begun_ || !expected_) return;  // a later send took over
    // A refused send leaves the radio where it was, as the next poll shows.
    if (took_effect)
        expected_->until = now + hold_;
    else
        expected_.reset();
}

RigSends::Mark RigSends::mark() const {
    std::lock_guard lock(mutex_);
    return {begun_, in_flight_};
}

bool RigSends::current(const Mark& since, const RigReading& reading, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const bool overlapped = since.in_flight > 0 || since.begun != begun_;
    if (expected_) {
        if (expected_->shown_by(reading)) {
            // The radio is where the latest send put it; earlier readings
            // still on their way are older than this one.
            if (!overlapped) expected_.reset();
        } else if (overlapped || (expected_->replaced_in(reading) && (!expected_->until || now < *expected_->until))) {
            return false;
        } else {
            expected_.reset();
        }
    } else if (overlapped) {
        return false;
    }
    last_ = reading;
    return true;
}

}  // namespace korvale::hamlib_client
