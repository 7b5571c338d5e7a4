// The rig and rotor workers against Hamlib's dummy daemons: what they
// publish, when they tell the front end, how they follow a turn, and that a
// daemon going away is shown and retried.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>

#include "base/messages.hpp"
#include "hamlib_client/rig_worker.hpp"
#include "hamlib_client/rotor_client.hpp"
#include "hamlib_client/rotor_worker.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"
#include "support/hamlib_daemon.hpp"
#include "support/ranged_rotor.hpp"

namespace korvale::hamlib_client {
namespace {

using namespace std::chrono_literals;
using testing_support::eventually;

// Hands out the guarded value by copy, so the checks after it look at one moment's status while
// the worker goes on publishing.
template <class T>
T copy(Guarded<T>& g) {
    return g.with([](T& v) { return v; });
}

// The messages are compared in English, language 1, and TearDown puts back 0 so that later tests
// do not inherit it. The notice count is atomic because the worker raises it while the test reads
// it.
class Workers : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
    std::atomic<int> notices_{0};
};

// Follows one radio through a whole worker life: first reading, a change, then the stop. What the
// callbacks capture is declared before the worker handle, so it is destroyed after it.
TEST_F(Workers, RigWorkerPublishesFollowsTheRadioAndResetsWhenStopped) {
    testing_support::HamlibDaemon rig("rigctld");
    Guarded<rig::Status> status{std::string("rig status unavailable")};
    std::mutex m;
    // Each entry pairs the reading before with the current one, as the worker passed them to
    // follow.
    std::vector<std::pair<std::optional<RigReading>, RigReading>> followed;
    RigContext context;
    context.follow = [&](const std::optional<RigReading>& p, const RigReading& c) {
        std::lock_guard lock(m);
        followed.emplace_back(p, c);
        return true;
    };
    context.notify = [&] { ++notices_; };
    context.poll_interval = 100ms;
    // The blanks around the address are deliberate: the address checked below is published without
    // them.
    WorkerHandle worker = start_rig_poll(" 127.0.0.1 ", rig.port(), status, context);
    ASSERT_TRUE(eventually([&] { return copy(status).frequency_hz == 145'000'000u; }));
    rig::Status s = copy(status);
    EXPECT_TRUE(s.polling);
    EXPECT_TRUE(s.connected);
    EXPECT_EQ(s.rig_mode, "FM");
    EXPECT_EQ(s.address, "127.0.0.1:" + std::to_string(rig.port()));
    EXPECT_EQ(s.split, false);
    // This goes to the daemon by address and not through the worker handle, so the worker learns
    // of the change only from its polls.
    tune_rig("127.0.0.1", rig.port(), 14'074'000, "USB");
    // Frequency and mode are set by separate commands, and a poll between them may see 14074000 Hz
    // still with FM. So the last pair is waited for, and there may be more than two.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(m);
        return followed.size() >= 2 && followed.back().second == RigReading{"USB", 14'074'000};
    }));
    {
        std::lock_guard lock(m);
        EXPECT_FALSE(followed.front().first.has_value());  // the first poll has nothing before it
        // A radio that stays put is not followed again.
        for (std::size_t i = 1; i < followed.size(); ++i) EXPECT_NE(followed[i].first, followed[i].second);
    }
    // The status is compared straight after this without waiting, so the reset to a default status
    // must be complete by the time stop returns.
    worker.stop();
    EXPECT_EQ(copy(status), rig::Status{});
}

TEST_F(Workers, RigWorkerShowsAMissingDaemonOnceAndRetries) {
    Guarded<rig::Status> status{std::string("rig status unavailable")};
    const auto port = testing_support::free_loopback_port();
    RigContext context;
    context.notify = [&] { ++notices_; };
    context.reconnect_pause = 100ms;
    WorkerHandle worker = start_rig_poll("127.0.0.1", port, status, context);
    const std::string refused =
        "No connection to rigctld at 127.0.0.1:" + std::to_string(port) + ". Is rigctld running?";
    ASSERT_TRUE(eventually([&] { return copy(status).error == refused; }));
    std::this_thread::sleep_for(500ms);  // several retries later
    // The same error on every retry counts as no change: with a 100 ms pause, 500 ms holds several
    // attempts, yet only the first one is told to the front end.
    EXPECT_EQ(notices_.load(), 1);
    EXPECT_FALSE(copy(status).connected);
    // A blank address is refused in the call itself, as an error to the caller and not through the
    // status.
    EXPECT_EQ(testing_support::error_of([&] { start_rig_poll(" ", 4532, status, {}); }),
              "Enter the rigctld address and port.");
}

TEST_F(Workers, RotorTurnsAreFollowedUntilTheRotatorArrives) {
    testing_support::HamlibDaemon rotctld("rotctld");
    Guarded<rotor::Status> status{std::string("rotor status unavailable")};
    model::rotor::Preferences prefs;
    prefs.enabled = true;
    prefs.port = rotctld.port();
    WorkerHandle worker = start_rotor_poll(prefs, status, {[&] { ++notices_; }, 100ms, 100ms});
    // The limits are waited for as well as the connection, since the checks below read them.
    ASSERT_TRUE(eventually([&] { return copy(status).connected && copy(status).min_az.has_value(); }));
    rotor::Status s = copy(status);
    EXPECT_EQ(s.model, "Hamlib Dummy");
    EXPECT_EQ(s.min_az, -180.0);
    EXPECT_EQ(s.max_az, 450.0);
    turn_rotor(prefs, 20, status);
    // Checked without waiting: the target must be in the status when turn_rotor returns, not after
    // the worker's next poll.
    EXPECT_EQ(copy(status).target, 20.0);
    // The worker clears the target once the rotator arrives. The position comes from polls, so it
    // is compared within 3° and not for equality.
    ASSERT_TRUE(eventually([&] {
        const auto now = copy(status);
        return !now.target && now.azimuth && std::abs(*now.azimuth - 20) <= 3;
    }));
    turn_rotor(prefs, 40, status);
    // Sent while the turn to 40° may still be under way; the target has to be gone as soon as the
    // call returns.
    stop_rotor(prefs, status);
    EXPECT_FALSE(copy(status).target.has_value());
    worker.stop();
    EXPECT_EQ(copy(status), rotor::Status{});
}

TEST_F(Workers, RotorClientRefusalsAndLimits) {
    testing_support::HamlibDaemon rotctld("rotctld");
    Guarded<rotor::Status> status{std::string("rotor status unavailable")};
    model::rotor::Preferences prefs;
    prefs.port = rotctld.port();
    EXPECT_EQ(testing_support::error_of([&] { turn_rotor(prefs, std::nan(""), status); }), "There is no bearing.");
    EXPECT_EQ(testing_support::error_of([&] { park_rotor(prefs, status); }), "Enter a parking position first.");
    // Writes the command by hand, past turn_rotor and its choice of azimuth, so that 500°, beyond
    // the daemon's maximum of 450°, really reaches it and is refused.
    EXPECT_EQ(testing_support::error_of([&] {
                  on_fresh_connection(Daemon::rotctld, "127.0.0.1", rotctld.port(), [](HamlibConnection& c) {
                      c.write_all("P 500.0 0.0\n");
                      check_rotctld_rprt(c);
                  });
              }),
              "rotctld could not reach the rotator (code -1). Check the controller is on and connected.");
    const RotorIdentity id = read_rotor_limits("127.0.0.1", rotctld.port());
    EXPECT_EQ(id.name, "Hamlib Dummy");
    EXPECT_EQ(id.limits, (std::pair{-180.0, 450.0}));
}

// A bearing is moved by whole turns. Without limits, 370 becomes 10 and -90 becomes 270, while 360
// stays. With limits, it must land inside them: 30 in 90 to 450 becomes 390, and 270 in -180 to
// 180 becomes -90. Where two values fit, as 40 and 400 do in 0 to 450, the table expects 40.
TEST(RotorAzimuth, BearingsBecomeTheAzimuthSent) {
    using L = std::optional<std::pair<double, double>>;
    struct Case {
        double bearing;
        L limits;
        // Empty where no whole turn brings the bearing into range: 300 could be -60, 300 or 660,
        // and none lies within 100 to 200.
        std::optional<double> sent;
    } cases[] = {{370, {}, 10},
                 {-90, {}, 270},
                 {360, {}, 360},
                 {359.6, {}, 359.6},
                 {270, L{{-180, 180}}, -90},
                 {30, L{{90, 450}}, 390},
                 {400, L{{0, 450}}, 40},
                 {300, L{{100, 200}}, std::nullopt},
                 {-360, {}, 0},
                 {-720, {}, 0},
                 {-360, L{{-180, 180}}, 0},
                 {-720, L{{90, 450}}, 360}};
    for (const auto& c : cases) {
        const std::optional<double> sent = rotor_command_azimuth(c.bearing, c.limits);
        ASSERT_EQ(sent.has_value(), c.sent.has_value()) << c.bearing;
        if (!sent) continue;
        EXPECT_DOUBLE_EQ(*sent, *c.sent) << c.bearing;
        // The comparison above takes -0.0 and 0.0 as equal, so the sign is checked separately. A
        // remainder such as fmod(-360, 360) is -0.0.
        EXPECT_FALSE(std::signbit(*sent) && *sent == 0) << c.bearing;
    }
}

// Takes connections one after another; keeps the command each brings and
// answers it with RPRT 0.
class TurnRecorder {
public:
    TurnRecorder()
        : server_([this](int listener) {
              for (;;) {
                  const int fd = ::accept(listener, nullptr, nullptr);
                  // A failed accept is the loop's only way out, and so what lets the server's
                  // thread end.
                  if (fd < 0) return;
                  std::string got;
                  char buf[256];
                  for (;;) {
                      // TCP may deliver a line in pieces, so reading goes on until its LF. If the
                      // client closes early, whatever came, even nothing, is kept as a command and
                      // would show up in the final comparison.
                      while (got.find('\n') == std::string::npos) {
                          const auto n = ::recv(fd, buf, sizeof buf, 0);
                          if (n <= 0) break;
                          got.append(buf, static_cast<std::size_t>(n));
                      }
                      // The position a turn asks for first, to see the daemon answer.
                      if (got != "p\n") break;
                      ::send(fd, "0.00\n0.00\n", 10, MSG_NOSIGNAL);
                      // Cleared so that the next line is read afresh; the position request itself
                      // is never recorded.
                      got.clear();
                  }
                  {
                      // Kept before the reply goes out: once a turn has its RPRT 0, its command is
                      // already in the list, and the test can read it without waiting.
                      std::lock_guard lock(mutex_);
                      commands_.push_back(std::move(got));
                  }
                  ::send(fd, "RPRT 0\n", 7, MSG_NOSIGNAL);
                  ::close(fd);
              }
          }) {}
    std::uint16_t port() const { return server_.port(); }
    std::vector<std::string> commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    testing_support::LoopbackServer server_;  // last, so its thread ends first
};

// A whole number of turns backwards is north: no negative zero in the
// command, the target or the status the front end reads.
TEST(RotorTurn, WholeTurnsBackwardsAreNorth) {
    TurnRecorder rotctld;
    // The limits as the worker publishes them: a turn goes out only once
    // they are known.
    testing_support::RangedRotor rotor(rotctld.port());
    // Bound by reference, so the names stand for the rotor's own members and turn_rotor writes to
    // the status that is read back.
    auto& [prefs, status] = rotor;
    for (const double bearing : {-360.0, -720.0, -0.0}) {
        turn_rotor(prefs, bearing, status);
        const rotor::Status s = copy(status);
        ASSERT_TRUE(s.target && s.commanded_azimuth);
        EXPECT_FALSE(std::signbit(*s.target)) << bearing;
        EXPECT_FALSE(std::signbit(*s.commanded_azimuth)) << bearing;
        // Searches the whole text for a negative zero. The published minimum of -180 does not
        // match, as its minus is followed by a 1.
        EXPECT_EQ(json::to_compact(s).find("-0"), std::string::npos) << json::to_compact(s);
    }
    // One command for each bearing, all three the same, with 0.0 and not -0.0 on the wire.
    EXPECT_EQ(rotctld.commands(), (std::vector<std::string>(3, "P 0.0 0.0\n")));
}

const std::string kRotatorSilent =
    "rotctld is running, but the rotator controller does not answer it. Check the controller is on and "
    "connected, and the COM port, model and speed in the rotator settings.";

const std::string kTurnUnconfirmed =
    "The turn to 90° was sent, but rotctld has not confirmed it yet. The position shows as the rotator reports it.";

// A turn the daemon took and did not answer in time may still be carried
// out: it is told as sent, and the status shows its target, as for one that
// was answered, while a daemon that did not answer the position read first
// was never sent it, and the turn fails.
TEST(RotorTurn, ATurnTakenButNotAnsweredShowsItsTarget) {
    set_message_language(1);
    for (const bool answers_position : {true, false}) {
        SCOPED_TRACE(answers_position ? "position answered" : "nothing answered");
        testing_support::LineServer rotctld([&](int, const std::string& line) -> std::optional<std::string> {
            if (line == "p" && answers_position) return "10.00\n0.00\n";
            return std::string();  // taken, never answered
        });
        testing_support::RangedRotor rotor(rotctld.port());
        auto& [prefs, status] = rotor;
        // The two outcomes arrive by different ways: an unconfirmed turn returns its message,
        // which the inner check compares, while a failed one throws and skips that check, leaving
        // error_of to give the text.
        EXPECT_EQ(
            testing_support::error_of([&] { EXPECT_EQ(turn_rotor(prefs, 90, status).unconfirmed, kTurnUnconfirmed); }),
            answers_position ? "no error" : kRotatorSilent);
        const rotor::Status s = copy(status);
        EXPECT_EQ(s.target, answers_position ? std::optional(90.0) : std::nullopt);
        EXPECT_EQ(s.commanded_azimuth, answers_position ? std::optional(90.0) : std::nullopt);
    }
    set_message_language(0);
}

// The rotctld that took the turn without answering stops answering the
// worker too: the turn's target, cleared with the lost connection, comes
// back once the worker reads a position again, for the rotator may still
// turn there.
TEST(RotorTurn, AnUnansweredTurnIsShownAgainOnceTheWorkerReadsAgain) {
    set_message_language(1);
    // Shared between the server's handler, which clears it when the turn comes, and the test,
    // which sets it again.
    std::atomic<bool> answering{true};
    testing_support::LineServer rotctld([&](int, const std::string& line) -> std::optional<std::string> {
        if (line == "+\\dump_caps") return "Model name: Fake\nMfg name: Test\nRPRT 0\n";
        if (line == "+\\dump_state") return "Minimum Azimuth: -180.000000\nMaximum Azimuth: 450.000000\nRPRT 0\n";
        // While not answering, each position request gets an error, which makes the worker drop
        // its connection and clear the target.
        if (line == "p") return answering ? "10.00\n0.00\n" : "RPRT -5\n";
        answering = false;
        return std::string();  // the turn, taken and never answered
    });
    Guarded<rotor::Status> status{std::string("rotor status unavailable")};
    model::rotor::Preferences prefs;
    prefs.enabled = true;
    prefs.port = rotctld.port();
    WorkerHandle worker = start_rotor_poll(prefs, status, {nullptr, 50ms, 50ms});
    ASSERT_TRUE(eventually([&] { return copy(status).connected && copy(status).max_az == 450.0; }));
    EXPECT_EQ(turn_rotor(prefs, 90, status).unconfirmed, kTurnUnconfirmed);
    // The loss has to be seen first; otherwise the last check could pass on the status from before
    // it.
    ASSERT_TRUE(eventually([&] {
        const auto s = copy(status);
        return !s.connected && !s.target;
    }));
    answering = true;
    // No second turn is sent, so target and commanded azimuth can come back only from what was
    // remembered of the first.
    EXPECT_TRUE(eventually([&] {
        const auto s = copy(status);
        return s.connected && s.target == 90.0 && s.commanded_azimuth == 90.0;
    }));
    set_message_language(0);
}

TEST(RotorReplies, OutOfLimitsAndPositionErrors) {
    set_message_language(1);
    {
        testing_support::ScriptedServer server({"RPRT -21\n"});
        HamlibConnection c = connect_rotctld("127.0.0.1", server.port());
        EXPECT_EQ(testing_support::error_of([&] { check_rotctld_rprt(c); }),
                  "The target is outside the rotation limits configured in Hamlib.");
    }
    {
        // The usual number conversions accept "inf", so a position has to be refused for not being
        // finite, and the message quotes it.
        testing_support::ScriptedServer server({"inf\n0\n"});
        HamlibConnection c = connect_rotctld("127.0.0.1", server.port());
        EXPECT_EQ(testing_support::error_of([&] { read_rotor_position(c); }), "rotctld position: inf");
    }
    {
        // Line after line comes without the RPRT that closes a block, so the reader must give up
        // at a limit of its own.
        testing_support::ScriptedServer server({std::string(2000 * 2, '\n').replace(0, 0, "")});
        HamlibConnection c = connect_rotctld("127.0.0.1", server.port());
        EXPECT_EQ(testing_support::error_of([&] { read_rotctld_reply(c, "+\\dump_caps\n"); }),
                  "rotctld response too long");
    }
    set_message_language(0);
}

}  // namespace
}  // namespace korvale::hamlib_client
