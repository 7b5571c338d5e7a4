// A radio whose answers come late: a poll read before one of the program's
// sends took effect, answered after the next send went out, must not bring
// the replaced frequency back.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "hamlib_client/rig_worker.hpp"
#include "support/eventually.hpp"
#include "support/hamlib_daemon.hpp"

namespace korvale::hamlib_client {
namespace {

using namespace std::chrono_literals;
using testing_support::eventually;

// A rigctld on loopback that keeps one radio state. A poll takes the state
// when its "f" arrives; while held, its answer waits until release(), as a
// slow radio's would. Settings take effect and are answered at once.
class SlowRigctld {
public:
    explicit SlowRigctld(RigReading state)
        : state_(std::move(state)),
          server_([this](int connection, const std::string& line) { return reply(connection, line); }) {}
    ~SlowRigctld() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        released_.notify_all();
    }

    std::uint16_t port() const { return server_.port(); }
    // Holds the answers of later polls, or lets every answer go.
    void hold(bool on) {
        {
            std::lock_guard lock(mutex_);
            holding_ = on;
        }
        released_.notify_all();
    }
    // Lets the answers held so far go; later polls are held again.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_up_to_ = polls_;
        }
        released_.notify_all();
    }
    // Whether a poll that took this frequency waits for release().
    bool holds_poll_of(std::uint64_t hz) {
        std::lock_guard lock(mutex_);
        return waiting_ && *waiting_ == hz;
    }

private:
    std::optional<std::string> reply(int connection, const std::string& line) {
        std::unique_lock lock(mutex_);
        if (line == "\\dump_caps") return "Model name: Slow\nMfg name: Test\nRPRT 0\n";
        if (line == "f") {
            RigReading& taken = taken_[connection] = state_;
            const std::uint64_t poll = ++polls_;
            if (holding_) {
                waiting_ = taken.frequency_hz;
                released_.wait(lock, [&] { return closing_ || !holding_ || released_up_to_ >= poll; });
                waiting_.reset();
            }
            return std::to_string(taken.frequency_hz) + "\n";
        }
        if (line == "m") return taken_[connection].mode + "\n2400\n";
        if (line.starts_with("F ")) {
            state_.frequency_hz = std::stoull(line.substr(2));
            return "RPRT 0\n";
        }
        if (line.starts_with("M ")) {
            state_.mode = line.substr(2, line.find(' ', 2) - 2);
            return "RPRT 0\n";
        }
        return "RPRT -11\n";
    }

    std::mutex mutex_;
    std::condition_variable released_;
    RigReading state_;
    std::map<int, RigReading> taken_;  // by connection: what its last "f" took
    bool holding_ = false;
    bool closing_ = false;
    std::uint64_t polls_ = 0;
    std::uint64_t released_up_to_ = 0;
    std::optional<std::uint64_t> waiting_;
    testing_support::LineServer server_;  // last, so its threads end first
};

TEST(RigEcho, ALateAnswerOfAReplacedSendIsNotFollowed) {
    SlowRigctld radio({"USB", 14'074'000});
    RigSends sends;
    Guarded<rig::Status> status{std::string("rig status unavailable")};
    std::mutex m;
    std::vector<std::uint64_t> followed;
    RigContext context;
    context.follow = [&](const std::optional<RigReading>&, const RigReading& c) {
        std::lock_guard lock(m);
        followed.push_back(c.frequency_hz);
        return true;
    };
    context.sends = &sends;
    context.poll_interval = 50ms;
    auto shown = [&] { return status.with([](rig::Status& s) { return s.frequency_hz; }); };
    auto followed_now = [&] {
        std::lock_guard lock(m);
        return followed;
    };
    WorkerHandle worker = start_rig_poll("127.0.0.1", radio.port(), status, context);
    ASSERT_TRUE(eventually([&] { return shown() == 14'074'000u; }));

    // A poll waits with the state before both sends; the first send goes
    // out meanwhile.
    radio.hold(true);
    ASSERT_TRUE(eventually([&] { return radio.holds_poll_of(14'074'000); }));
    tune_rig("127.0.0.1", radio.port(), 7'030'000, "CW", &sends);
    radio.release();
    // The next poll reads the first send's frequency, and its answer is
    // still on the way when the operator's next pick goes out.
    ASSERT_TRUE(eventually([&] { return radio.holds_poll_of(7'030'000); }));
    tune_rig("127.0.0.1", radio.port(), 3'700'000, "LSB", &sends);
    radio.hold(false);

    ASSERT_TRUE(eventually([&] {
        const auto f = followed_now();
        return shown() == 3'700'000u && !f.empty() && f.back() == 3'700'000u;
    }));
    EXPECT_EQ(followed_now(), (std::vector<std::uint64_t>{14'074'000, 3'700'000}));
    worker.stop();
}

}  // namespace
}  // namespace korvale::hamlib_client
