// Which readings the rig worker takes as the radio's word around the
// program's own sends: one polled while a send was on its way, or one that
// shows what a send replaced, does not take it back; the radio's own moves
// and a send the radio ignored still show.
#include "hamlib_client/rig_sends.hpp"

#include <gtest/gtest.h>

namespace korvale::hamlib_client {
namespace {

using namespace std::chrono_literals;
using Clock = RigSends::Clock;

const RigReading kA{"USB", 14'074'000};
const RigReading kB{"CW", 7'030'000};
const RigReading kC{"LSB", 3'700'000};

// A reading polled with no send around it.
bool quiet_poll(RigSends& sends, const RigReading& reading, Clock::time_point now) {
    return sends.current(sends.mark(), reading, now);
}

void sent(RigSends& sends, const RigReading& to, Clock::time_point now) {
    sends.end(sends.begin(to.frequency_hz, to.mode), true, now);
}

TEST(RigSends, APollAroundASendIsLeftOutUnlessItShowsTheSentValues) {
    const auto t0 = Clock::now();
    RigSends sends(1s);
    ASSERT_TRUE(quiet_poll(sends, kA, t0));

    // Polled before the send began, answered after: it may predate it.
    auto mark = sends.mark();
    auto ticket = sends.begin(kB.frequency_hz, kB.mode);
    EXPECT_FALSE(sends.current(mark, kA, t0));
    // Polled while the send is on its way.
    mark = sends.mark();
    EXPECT_FALSE(sends.current(mark, kA, t0));
    sends.end(ticket, true, t0);
    EXPECT_FALSE(sends.current(mark, kA, t0));
    EXPECT_TRUE(sends.current(mark, kB, t0));

    // Two sends in a row: the first one's value, read late, is an echo.
    mark = sends.mark();
    ticket = sends.begin(kC.frequency_hz, kC.mode);
    sends.end(ticket, true, t0);
    EXPECT_FALSE(sends.current(mark, kB, t0));
    EXPECT_FALSE(quiet_poll(sends, kB, t0 + 100ms));
    EXPECT_FALSE(quiet_poll(sends, kA, t0 + 100ms));
    EXPECT_TRUE(quiet_poll(sends, kC, t0 + 100ms));
    // Once the radio showed the sent values, every reading counts again.
    EXPECT_TRUE(quiet_poll(sends, kB, t0 + 200ms));
}

TEST(RigSends, AfterASendTheRadioStillHasTheLastWord) {
    const auto t0 = Clock::now();
    struct Case {
        const char* what;
        RigReading after_send;
        Clock::time_point at;
        bool shown;
    } cases[] = {
        {"a radio that has not caught up yet", kA, t0 + 900ms, false},
        {"a radio that ignored the send, after the hold", kA, t0 + 1s, true},
        {"the operator's own turn of the knob", {kB.mode, 14'250'000}, t0 + 10ms, true},
        {"another mode picked on the radio", {"AM", kB.frequency_hz}, t0 + 10ms, true},
        {"the sent frequency, the old mode", {kA.mode, kB.frequency_hz}, t0 + 10ms, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RigSends sends(1s);
        ASSERT_TRUE(quiet_poll(sends, kA, t0));
        sent(sends, kB, t0);
        EXPECT_EQ(quiet_poll(sends, c.after_send, c.at), c.shown);
        if (c.shown) {
            // What the radio said replaces the send: the old state shows too.
            EXPECT_TRUE(quiet_poll(sends, kA, c.at));
        }
    }
}

TEST(RigSends, ARefusedOrPartialSendWaitsForNothing) {
    const auto t0 = Clock::now();
    RigSends sends(1s);
    ASSERT_TRUE(quiet_poll(sends, kA, t0));
    sends.end(sends.begin(kB.frequency_hz, kB.mode), false, t0);
    EXPECT_TRUE(quiet_poll(sends, kA, t0));

    // A mode alone: the frequency is the radio's, whatever it shows.
    sends.end(sends.begin(std::nullopt, "CW"), true, t0);
    EXPECT_FALSE(quiet_poll(sends, {"USB", 21'074'000}, t0));
    EXPECT_TRUE(quiet_poll(sends, {"CW", 21'074'000}, t0));

    // An earlier send that ends after a later one began leaves the later
    // one's wait as it is.
    const auto first = sends.begin(kB.frequency_hz, kB.mode);
    const auto second = sends.begin(kC.frequency_hz, kC.mode);
    sends.end(first, false, t0);
    sends.end(second, true, t0);
    EXPECT_FALSE(quiet_poll(sends, kB, t0));
    EXPECT_TRUE(quiet_poll(sends, kC, t0));
}

}  // namespace
}  // namespace korvale::hamlib_client
