// A rotator whose limits cannot be read stays put: whatever keeps the
// limits query from succeeding, the worker shows why in the status and a
// turn is refused before anything is sent, until a later query gives them.
#include <gtest/gtest.h>

#include <mutex>

#include "base/messages.hpp"
#include "hamlib_client/rotor_client.hpp"
#include "hamlib_client/rotor_worker.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"
#include "support/hamlib_daemon.hpp"

namespace korvale::hamlib_client {
namespace {

using namespace std::chrono_literals;
using testing_support::eventually;

// How the fake answers the state dump that carries the limits.
enum class StateDump { silent, malformed, refused, dropped, good };

// A rotctld on loopback that names its rotator, reports a still position at
// 10 degrees and accepts every turn, keeping the turn commands; its answer
// to the state dump is set by the test.
class FakeRotctld {
public:
    explicit FakeRotctld(StateDump dump)
        : dump_(dump), server_([this](int, const std::string& line) { return reply(line); }) {}
    std::uint16_t port() const { return server_.port(); }
    void answer(StateDump dump) { dump_ = dump; }
    std::vector<std::string> turns() const {
        std::lock_guard lock(mutex_);
        return turns_;
    }

private:
    std::optional<std::string> reply(const std::string& line) {
        if (line == "+\\dump_caps") return "Model name: Fake\nMfg name: Test\nRPRT 0\n";
        if (line == "+\\dump_state") {
            switch (dump_.load()) {
                case StateDump::silent: return "";
                case StateDump::malformed: return "Minimum Azimuth: north\nMaximum Azimuth: 450\nRPRT 0\n";
                case StateDump::refused: return "RPRT -11\n";
                case StateDump::dropped: return std::nullopt;
                case StateDump::good: return "Minimum Azimuth: -180.000000\nMaximum Azimuth: 180.000000\nRPRT 0\n";
            }
        }
        if (line == "p") return "10.000000\n0.000000\n";
        std::lock_guard lock(mutex_);
        turns_.push_back(line);
        return "RPRT 0\n";
    }

    std::atomic<StateDump> dump_;
    mutable std::mutex mutex_;
    std::vector<std::string> turns_;
    testing_support::LineServer server_;  // last, so its threads end first
};

rotor::Status copy(Guarded<rotor::Status>& g) {
    return g.with([](rotor::Status& s) { return s; });
}

TEST(RotorLimits, AnUnknownRangeKeepsTheRotatorStillAndSaysWhy) {
    const std::string en = "The rotator does not turn until rotctld reports its rotation range: ";
    const std::string pl = "Rotor nie obróci się, dopóki rotctld nie poda zakresu obrotu: ";
    struct Case {
        StateDump dump;
        const char* reason_en;
        const char* reason_pl;
    } cases[] = {
        {StateDump::silent,
         "rotctld is running, but the rotator controller does not answer it. Check the controller is on and "
         "connected, and the COM port, model and speed in the rotator settings.",
         "rotctld działa, ale sterownik rotora mu nie odpowiada. Sprawdź, czy sterownik jest włączony i podłączony, "
         "a w ustawieniach rotora — port COM, model i prędkość."},
        {StateDump::malformed, "rotctld did not report the rotation range.", "rotctld nie podał zakresu obrotu."},
        {StateDump::refused,
         "rotctld could not reach the rotator (code -11). Check the controller is on and connected.",
         "rotctld nie odczytał rotora (kod -11). Sprawdź, czy sterownik jest włączony i podłączony."},
        {StateDump::dropped, "rotctld closed the connection.", "rotctld zamknął połączenie."},
    };
    for (const auto& c : cases) {
        for (const bool english : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.reason_en << (english ? " (en)" : " (pl)"));
            set_message_language(english ? 1 : 0);
            const std::string why = (english ? en : pl) + (english ? c.reason_en : c.reason_pl);
            FakeRotctld rotctld(c.dump);
            Guarded<rotor::Status> status{std::string("rotor status unavailable")};
            model::rotor::Preferences prefs;
            prefs.enabled = true;
            prefs.port = rotctld.port();
            WorkerHandle worker = start_rotor_poll(prefs, status, {nullptr, 50ms, 50ms});
            ASSERT_TRUE(eventually([&] { return copy(status).connected && copy(status).error == why; }));
            EXPECT_FALSE(copy(status).min_az || copy(status).max_az);
            EXPECT_EQ(testing_support::error_of([&] { turn_rotor(prefs, 270, status); }), why);
            EXPECT_EQ(copy(status).target, std::nullopt);
            EXPECT_TRUE(rotctld.turns().empty());

            // Once a query gives the range the error goes and turns go out,
            // within it.
            rotctld.answer(StateDump::good);
            ASSERT_TRUE(eventually([&] {
                const auto s = copy(status);
                return s.connected && !s.error && s.max_az == 180.0;
            }));
            turn_rotor(prefs, 270, status);
            EXPECT_EQ(rotctld.turns(), std::vector<std::string>{"P -90.0 0.0"});
        }
    }
    set_message_language(0);
}

// No worker: a turn asks for the limits itself, and refuses without them.
TEST(RotorLimits, ATurnWithoutAWorkerAsksForTheRangeFirst) {
    set_message_language(1);
    FakeRotctld rotctld(StateDump::refused);
    Guarded<rotor::Status> status{std::string("rotor status unavailable")};
    model::rotor::Preferences prefs;
    prefs.port = rotctld.port();
    EXPECT_EQ(testing_support::error_of([&] { turn_rotor(prefs, 270, status); }),
              "The rotator does not turn until rotctld reports its rotation range: rotctld could not reach the "
              "rotator (code -11). Check the controller is on and connected.");
    EXPECT_TRUE(rotctld.turns().empty());
    rotctld.answer(StateDump::good);
    turn_rotor(prefs, 270, status);
    EXPECT_EQ(rotctld.turns(), std::vector<std::string>{"P -90.0 0.0"});
    set_message_language(0);
}

}  // namespace
}  // namespace korvale::hamlib_client
