// The clients against Hamlib's daemons as operators start them: rigctld in
// VFO mode (-o), a split radio of Hamlib 4.5, rotctld with limits of its
// own (-C), and a daemon that closes the connection after its dump.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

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
using testing_support::error_of;
using testing_support::eventually;

template <class T>
T shown(Guarded<T>& g) {
    return g.with([](T& v) { return v; });
}

class DaemonModes : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
};

// Polled, tuned and read for its split as a plain daemon is; a client that
// left out the VFO would get no answer and report a silent radio.
TEST_F(DaemonModes, ARigctldInVfoModeIsPolledTunedAndSplit) {
    for (const bool vfo_mode : {true, false}) {
        SCOPED_TRACE(vfo_mode ? "rigctld -o" : "rigctld");
        testing_support::HamlibDaemon rig("rigctld",
                                          vfo_mode ? std::vector<std::string>{"-o"} : std::vector<std::string>{});
        Guarded<rig::Status> status{std::string("rig status unavailable")};
        RigContext context;
        context.poll_interval = 50ms;
        context.reconnect_pause = 100ms;
        WorkerHandle worker = start_rig_poll("127.0.0.1", rig.port(), status, context);
        ASSERT_TRUE(eventually([&] { return shown(status).frequency_hz == 145'000'000u; })) << *shown(status).error;
        EXPECT_TRUE(shown(status).connected);
        EXPECT_EQ(shown(status).split, false);

        tune_rig("127.0.0.1", rig.port(), 14'074'000, hamlib_mode_for("FT8", "", 14'074'000));
        EXPECT_EQ(test_rig_read("127.0.0.1", rig.port()), (RigReading{"PKTUSB", 14'074'000}));
        RigSession session = open_rig_session("127.0.0.1", rig.port());
        EXPECT_EQ(session.vfo_mode, vfo_mode);
        rigctld_set(session.connection, rig_command("S", vfo_mode, "1 VFOB"));
        rigctld_set(session.connection, rig_command("I", vfo_mode, "14076000"));
        ASSERT_TRUE(eventually([&] {
            const rig::Status s = shown(status);
            return s.rig_mode == "PKTUSB" && s.split == true && s.split_tx_hz == 14'076'000u;
        }));
        EXPECT_EQ(shown(status).frequency_hz, 14'074'000u);
        EXPECT_EQ(shown(status).error, std::nullopt);
    }
}

// The limits rotctld was started with, read by the worker: a bearing no
// turn of the rotator reaches is refused before anything is sent, and one
// within them turns.
TEST_F(DaemonModes, ATurnOutsideRotctldsOwnLimitsIsRefusedFirst) {
    testing_support::HamlibDaemon rotctld("rotctld", {"-C", "min_az=0,max_az=180"});
    Guarded<rotor::Status> status{std::string("rotor status unavailable")};
    model::rotor::Preferences prefs;
    prefs.enabled = true;
    prefs.port = rotctld.port();
    WorkerHandle worker = start_rotor_poll(prefs, status, {nullptr, 50ms, 50ms});
    ASSERT_TRUE(eventually([&] { return shown(status).max_az == 180.0; }));
    EXPECT_EQ(shown(status).min_az, 0.0);
    EXPECT_EQ(error_of([&] { turn_rotor(prefs, 270, status); }),
              "The target is outside the rotation limits configured in Hamlib.");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { turn_rotor(prefs, -90, status); }), "Cel jest poza zakresem obrotu ustawionym w Hamlib.");
    EXPECT_EQ(shown(status).target, std::nullopt);
    turn_rotor(prefs, 10, status);
    EXPECT_EQ(shown(status).target, 10.0);
    ASSERT_TRUE(eventually([&] {
        const auto s = shown(status);
        return s.azimuth && std::abs(*s.azimuth - 10) <= 3;
    }));
}

// rotctld itself refuses a turn whose elevation lies outside its range.
TEST_F(DaemonModes, RotctldsRefusalOfATurnIsShownAsSuch) {
    testing_support::HamlibDaemon rotctld("rotctld", {"-C", "min_az=0,max_az=180"});
    Guarded<rotor::Status> status{std::string("rotor status unavailable")};
    status.with([](rotor::Status& s) {
        s.min_az = 0;
        s.max_az = 180;
        s.elevation = 100;
    });
    model::rotor::Preferences prefs;
    prefs.port = rotctld.port();
    EXPECT_EQ(error_of([&] { turn_rotor(prefs, 45, status); }),
              "rotctld refused the turn to 45.0° (code -1). Check the rotation range configured in Hamlib.");
}

// A stopped rotctld still takes connections and keeps what is written to
// them, and reads it all once continued: a turn reported failed while it was
// stopped must not be among it, or the rotator would turn after all.
TEST_F(DaemonModes, ATurnReportedFailedWhileRotctldWasStoppedIsNeverCarriedOut) {
    testing_support::HamlibDaemon rotctld("rotctld", {"-vvvvv"}, true);
    testing_support::RangedRotor rotor(rotctld.port());
    auto& [prefs, status] = rotor;
    ASSERT_EQ(::kill(rotctld.pid(), SIGSTOP), 0);
    const std::string failure = error_of([&] { turn_rotor(prefs, 90, status); });
    ASSERT_EQ(::kill(rotctld.pid(), SIGCONT), 0);
    EXPECT_EQ(failure,
              "rotctld is running, but the rotator controller does not answer it. Check the controller is on and "
              "connected, and the COM port, model and speed in the rotator settings.");
    EXPECT_EQ(shown(status).target, std::nullopt);

    // A connection opened now is answered only once the daemon has taken on
    // every earlier one; once it has closed them all, it has read and
    // carried out whatever they held.
    const auto count = [](const std::string& log, std::string_view what) {
        std::size_t n = 0;
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    };
    {
        HamlibConnection after = connect_rotctld("127.0.0.1", rotctld.port());
        read_rotor_position(after);
    }
    ASSERT_TRUE(eventually([&] {
        const std::string log = rotctld.log();
        return count(log, "Connection closed from") == count(log, "Connection opened from");
    })) << rotctld.log();
    EXPECT_EQ(rotctld.log().find("rot_set_position"), std::string::npos) << rotctld.log();

    // Running again, the daemon turns the rotator as asked.
    turn_rotor(prefs, 90, status);
    EXPECT_EQ(shown(status).target, 90.0);
    ASSERT_TRUE(
        eventually([&] { return rotctld.log().find("rot_set_position called az=90.00") != std::string::npos; }));
}

// A rigctld-like daemon that ends its dump by closing the connection and
// answers polls on the next one.
class ClosingAfterDump {
public:
    std::uint16_t port() const { return server_.port(); }
    int dumps() const { return dumps_.load(); }
    int polls() const { return polls_.load(); }

private:
    std::string reply(const std::string& line) {
        if (line == "\\dump_caps") {
            ++dumps_;
            return std::string("Caps dump for model: 2\nModel name:\tNET rigctl\nCan get Split VFO:\tY\n") +
                   testing_support::LineServer::kThenClose;
        }
        if (line == "\\chk_vfo") return "0\n";
        if (line == "f") {
            ++polls_;
            return "7074000\n";
        }
        if (line == "m") return "USB\n2400\n";
        if (line == "+s") return "Split: 0\nRPRT 0\n";
        return "RPRT -11\n";
    }

    std::atomic<int> dumps_{0};
    std::atomic<int> polls_{0};
    testing_support::LineServer server_{[this](int, const std::string& line) { return reply(line); }};
};

TEST_F(DaemonModes, ADumpEndedByTheStreamIsReadAndThenPolled) {
    ClosingAfterDump daemon;
    const RigSession session = open_rig_session("127.0.0.1", daemon.port());
    EXPECT_TRUE(session.caps.can_get_split_vfo);

    Guarded<rig::Status> status{std::string("rig status unavailable")};
    RigContext context;
    context.poll_interval = 20ms;
    WorkerHandle worker = start_rig_poll("127.0.0.1", daemon.port(), status, context);
    ASSERT_TRUE(eventually([&] { return daemon.polls() >= 5; }));
    const rig::Status s = shown(status);
    EXPECT_TRUE(s.connected);
    EXPECT_EQ(s.error, std::nullopt);
    EXPECT_EQ(s.frequency_hz, 7'074'000u);
    EXPECT_EQ(s.split, false);
    EXPECT_EQ(daemon.dumps(), 2);  // one above, one for the worker
}

}  // namespace
}  // namespace korvale::hamlib_client
