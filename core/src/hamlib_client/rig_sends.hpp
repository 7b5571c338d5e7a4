#pragma once
// The program's own sends to the radio, as the rig worker must know them:
// rigctld answers each connection on its own, so a poll answered after a
// send may still tell the state the send replaced. Such a reading is not
// the radio's word and must not take back what the operator asked for.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hamlib_client/rig_client.hpp"

namespace korvale::hamlib_client {

class RigSends {
public:
    using Clock = std::chrono::steady_clock;

    // hold: how long after a send a reading of the values it replaced is
    // still taken for a radio that has not caught up yet.
    explicit RigSends(std::chrono::milliseconds hold = std::chrono::seconds(3)) : hold_(hold) {}
    RigSends(const RigSends&) = delete;
    RigSends& operator=(const RigSends&) = delete;

    // Before the send's first byte: the values it sets (none for a part it
    // leaves). The ticket goes to end() once rigctld answered or gave up.
    std::uint64_t begin(std::optional<std::uint64_t> frequency_hz, std::optional<std::string> mode);
    void end(std::uint64_t ticket, bool took_effect, Clock::time_point now = Clock::now());

    // Taken before a poll's first query.
    struct Mark {
        std::uint64_t begun = 0;
        int in_flight = 0;
    };
    Mark mark() const;
    // Whether a reading polled since the mark is the radio's state. It is
    // not when a send was on its way meanwhile (unless it shows that send's
    // values), nor, until the hold ends, when it shows what the latest send
    // replaced. A value that is neither is the radio's own move and ends
    // the wait for the sent one.
    bool current(const Mark& since, const RigReading& reading, Clock::time_point now = Clock::now());

private:
    struct Expected {
        std::optional<std::uint64_t> frequency_hz;
        std::optional<std::string> mode;
        std::vector<std::uint64_t> replaced_hz;
        std::vector<std::string> replaced_modes;
        std::optional<Clock::time_point> until;  // set once the send took effect
        bool shown_by(const RigReading& reading) const;
        bool replaced_in(const RigReading& reading) const;
    };

    std::chrono::milliseconds hold_;
    mutable std::mutex mutex_;
    std::uint64_t begun_ = 0;
    int in_flight_ = 0;
    std::optional<RigReading> last_;  // the last reading taken as current
    std::optional<Expected> expected_;
};

}  // namespace korvale::hamlib_client
