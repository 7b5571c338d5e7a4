/*
 * Steps a fake clock through reports to ProgressThrottle and compares what reaches the callback
 * with the reports marked to pass. A second test sets the closed flag of SessionCallbacks and
 * checks that neither direct calls nor a wrapper taken earlier get through.
 */
#include "session/progress.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace korvale::session {
namespace {

TEST(ProgressThrottleTimes, FirstStageChangesAndCompletionsPassAtMostOnePer100msBetween) {
    FakeMonotonicClock clock;
    std::vector<ProgressPayload> sent;
    auto callback = std::make_shared<const ProgressCallback>([&](const ProgressPayload& p) { sent.push_back(p); });
    ProgressThrottle throttle(callback, clock);
    struct Step {
        std::int64_t after_ms;
        const char* stage;
        std::uint64_t done, total;
        bool passes;
    };
    // The clock reads 0, 10, 99, 100, 105, 110, 209, 210 and 210 ms. The 100 ms run from the last
    // report that passed, a stage change included: verify passes at 110, so 209 is still too early
    // and 210 is not.
    const Step steps[] = {
        {0, "sign", 0, 1000, true},      // the first report
        {10, "sign", 256, 1000, false},  // within 100 ms
        {89, "sign", 512, 1000, false},  // 99 ms after the first
        {1, "sign", 768, 1000, true},    // 100 ms
        {5, "sign", 1000, 1000, true},   // completes the stage
        {5, "verify", 0, 1000, true},    // a new stage
        {99, "verify", 10, 1000, false}, {1, "verify", 20, 1000, true}, {0, "save", 1, 1, true},
    };
    std::vector<ProgressPayload> expected;
    for (const Step& s : steps) {
        clock.advance_ms(s.after_ms);
        throttle.report_progress(s.stage, s.done, s.total);
        if (s.passes) expected.push_back({s.stage, s.done, s.total});
    }
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(json::to_compact(sent.front()), R"({"stage":"sign","done":0,"total":1000})");

    ProgressThrottle none(nullptr, clock);
    none.report_progress("sign", 0, 1);  // nothing registered: dropped
}

TEST(SessionCallbacksClose, NothingPassesOnceTheSessionIsClosed) {
    int changed = 0;
    std::vector<ProgressPayload> progress;
    SessionCallbacks callbacks{
        std::make_shared<const ChangedCallback>([&] { ++changed; }),
        std::make_shared<const ProgressCallback>([&](const ProgressPayload& p) { progress.push_back(p); })};
    // Taken while the session is open and called again after it closes, so the wrapper has to read
    // the flag at each call.
    const auto wrapper = callbacks.progress_wrapper();
    callbacks.notify_changed();
    (*wrapper)({"save", 1, 2});
    *callbacks.closed = true;
    callbacks.notify_changed();
    (*wrapper)({"save", 2, 2});
    callbacks.notify_progress({"save", 2, 2});
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(progress.size(), 1u);
}

}  // namespace
}  // namespace korvale::session
