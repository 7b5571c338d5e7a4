// The clients on the bytes Hamlib 4.5.4's daemons gave (recorded in
// vectors/hamlib): a rigctld in VFO mode, the split transmit frequency of a
// dump without a "Targetable features:" line, and rotctld's refusal of a
// turn. The same paths run against the live daemons elsewhere.
#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "hamlib_client/rig_client.hpp"
#include "hamlib_client/rotor_client.hpp"
#include "support/error_of.hpp"
#include "support/recorded_daemon.hpp"

namespace korvale::hamlib_client {
namespace {

using testing::Exchange;
using testing::recorded;
using testing::ReplayDaemon;
using testing_support::error_of;
using testing_support::member;

class RecordedReplies : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
    const json::Value doc_ = testing::recorded_hamlib();
    Exchange dump() const {
        return {"\\dump_caps\n", member(member(doc_, "rigctld_vfo_mode"), "dump_caps").as_string()};
    }
};

TEST_F(RecordedReplies, TheDumpOfHamlib454HasNoTargetableLine) {
    ReplayDaemon daemon({dump(), {"\\chk_vfo\n", "0\n"}});
    const RigSession session = open_rig_session("127.0.0.1", daemon.port());
    EXPECT_FALSE(session.caps.targetable_listed);
    EXPECT_FALSE(session.caps.targetable_freq);
    EXPECT_TRUE(session.caps.can_get_split_vfo && session.caps.can_get_split_freq);
    EXPECT_TRUE(session.caps.has_vfo_a_b && session.caps.has_main_sub);
    EXPECT_FALSE(session.vfo_mode);
    EXPECT_TRUE(daemon.unexpected().empty());
}

// A session as the rig worker holds it, polled once with the split state:
// each daemon in its own form, every command as the daemon took it.
TEST_F(RecordedReplies, ASplitRadioShowsItsTransmitFrequencyInEitherMode) {
    struct Case {
        const char* daemon;
        const char* chk_vfo;
        const char* poll;
        const char* split;
        const char* tx;
        bool vfo_mode;
    } cases[] = {
        {"rigctld", "\\chk_vfo\n", "f\nm\n", "+s\n", "+i\n", false},
        {"rigctld_vfo_mode", "\\chk_vfo\n", "f currVFO\nm currVFO\n", "+s currVFO\n", "+i currVFO\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.daemon);
        // The first poll of the recorded VFO-mode session is from before the
        // split was set, the second from after.
        const int split_on = std::string_view(c.daemon) == "rigctld" ? 0 : 1;
        ReplayDaemon daemon({dump(), recorded(doc_, c.daemon, c.chk_vfo), recorded(doc_, c.daemon, c.poll),
                             recorded(doc_, c.daemon, c.split, split_on), recorded(doc_, c.daemon, c.tx)});
        RigSession session = open_rig_session("127.0.0.1", daemon.port());
        EXPECT_EQ(session.vfo_mode, c.vfo_mode);
        const RigReading reading = read_rig_frequency_mode(session.connection, session.vfo_mode);
        EXPECT_EQ(reading, (RigReading{"FM", 145'000'000}));
        EXPECT_EQ(read_rig_split(session.connection, session.caps, reading.frequency_hz, session.vfo_mode),
                  (SplitReading{true, 14'076'000}));
        EXPECT_TRUE(daemon.finished());
        EXPECT_TRUE(daemon.unexpected().empty()) << daemon.unexpected().front();
    }
}

TEST_F(RecordedReplies, TheVfoModeAnswerIsReadInItsForms) {
    struct Case {
        const char* reply;
        bool vfo_mode;
    } cases[] = {{"1\n", true},         {"CHKVFO 1\n", true}, {"ChkVFO: 1\n", true}, {"0\n", false},
                 {"CHKVFO 0\n", false}, {"RPRT -4\n", false}, {"RPRT 0\n", false}};
    for (const auto& c : cases) {
        ReplayDaemon daemon(std::vector<Exchange>{{"\\chk_vfo\n", c.reply}});
        HamlibConnection connection = connect_rigctld("127.0.0.1", daemon.port());
        EXPECT_EQ(read_rigctld_vfo_mode(connection), c.vfo_mode) << c.reply;
    }
}

TEST_F(RecordedReplies, RotctldsRangeAndItsRefusalOfATurn) {
    const std::vector<Exchange> identity = {recorded(doc_, "rotctld_limited", "+\\dump_caps\n"),
                                            recorded(doc_, "rotctld_limited", "+\\dump_state\n")};
    ReplayDaemon limits(identity);
    const RotorIdentity id = read_rotor_limits("127.0.0.1", limits.port());
    EXPECT_EQ(id.name, "Hamlib Dummy");
    EXPECT_EQ(id.limits, (std::pair{0.0, 180.0}));

    // The range known, an elevation the daemon's range does not hold: the
    // daemon's refusal, not a controller out of reach.
    Guarded<rotor::Status> status{std::string("rotor status unavailable")};
    status.with([](rotor::Status& s) {
        s.min_az = 0;
        s.max_az = 180;
        s.elevation = 100;
    });
    // A turn goes out once the daemon has answered a position read.
    const Exchange position{"p\n", "0.00\n0.00\n"};
    ReplayDaemon turn({position, recorded(doc_, "rotctld_limited", "P 90.0 100.0\n")});
    model::rotor::Preferences prefs;
    prefs.port = turn.port();
    EXPECT_EQ(error_of([&] { turn_rotor(prefs, 90, status); }),
              "rotctld refused the turn to 90.0° (code -1). Check the rotation range configured in Hamlib.");
    set_message_language(0);
    ReplayDaemon again({position, recorded(doc_, "rotctld_limited", "P 90.0 100.0\n")});
    prefs.port = again.port();
    EXPECT_EQ(error_of([&] { turn_rotor(prefs, 90, status); }),
              "rotctld odrzucił obrót na 90.0° (kod -1). Sprawdź zakres obrotu ustawiony w Hamlib.");
    EXPECT_FALSE(status.with([](rotor::Status& s) { return s.target.has_value(); }));
}

}  // namespace
}  // namespace korvale::hamlib_client
