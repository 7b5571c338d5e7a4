// A slow radio or rotator: Hamlib's dummy daemons behind a proxy that holds
// their answers to the set commands back past the clients' reply time, 1.5
// and 3 times it (as 3 s and 6 s are to the 2 s the clients give). The
// command is carried out meanwhile, so it is told as sent and not yet
// confirmed, never as failed, and the status shows what the daemon reports
// next; a refusal still fails, and an answer that comes after the client
// gave up is not taken for the next command's.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "base/messages.hpp"
#include "hamlib_client/rig_sends.hpp"
#include "hamlib_client/rig_worker.hpp"
#include "hamlib_client/rotor_client.hpp"
#include "hamlib_client/rotor_worker.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"
#include "support/hamlib_daemon.hpp"
#include "support/holding_proxy.hpp"
#include "support/ranged_rotor.hpp"

namespace korvale::hamlib_client {
namespace {

using namespace std::chrono_literals;
using testing_support::error_of;
using testing_support::eventually;

constexpr auto kReplyTime = 500ms;
constexpr std::chrono::milliseconds kHolds[] = {750ms, 1500ms};

template <class T>
T status_now(Guarded<T>& g) {
    return g.with([](T& v) { return v; });
}

class SlowDaemons : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
    testing_support::ShortReplyTime reply_time_{kReplyTime};
};

TEST_F(SlowDaemons, ALateTuneIsSentNotFailedAndTheStatusShowsTheRadio) {
    for (const auto hold : kHolds) {
        SCOPED_TRACE(std::to_string(hold.count()) + " ms");
        testing_support::HamlibDaemon rig("rigctld");
        testing_support::HoldingProxy radio(rig.port(), {"F ", "M "}, hold);
        RigSends sends;
        Guarded<rig::Status> status{std::string("rig status unavailable")};
        RigContext context;
        context.sends = &sends;
        context.poll_interval = 50ms;
        context.reconnect_pause = 100ms;
        WorkerHandle worker = start_rig_poll("127.0.0.1", radio.port(), status, context);
        ASSERT_TRUE(eventually([&] { return status_now(status).frequency_hz == 145'000'000u; }));

        const Sent sent = tune_rig("127.0.0.1", radio.port(), 14'074'000, "USB", &sends);
        EXPECT_FALSE(sent.confirmed());
        EXPECT_EQ(sent.unconfirmed,
                  "Sent to the radio, but rigctld has not confirmed it yet. The frequency and mode "
                  "show as the radio reports them.");
        // The mode went out too (again, where the daemon dropped the fresh
        // connection it went on before taking it). The worker may show an
        // error of its own while the daemon holds the tune, so the status is
        // waited on until it shows the radio without one.
        EXPECT_GE(radio.held(), 2);
        ASSERT_TRUE(eventually([&] {
            const rig::Status s = status_now(status);
            return s.frequency_hz == 14'074'000u && s.rig_mode == "USB" && s.connected && !s.error;
        }));
        EXPECT_TRUE(status_now(status).connected);
        EXPECT_EQ(status_now(status).error, std::nullopt);
    }
    set_message_language(0);
    testing_support::HamlibDaemon rig("rigctld");
    testing_support::HoldingProxy radio(rig.port(), {"M "}, kHolds[0]);
    EXPECT_EQ(tune_rig("127.0.0.1", radio.port(), 7'074'000, "LSB").unconfirmed,
              "Wysłano do radia, ale rigctld jeszcze tego nie potwierdził. Częstotliwość i emisja pokażą się, gdy "
              "radio je poda.");
    // Answered in time, the tune is confirmed.
    EXPECT_TRUE(tune_rig("127.0.0.1", rig.port(), 7'074'000, "LSB").confirmed());
}

// rigctld answers the frequency after the client gave up on it, then refuses
// the mode at once: read on the frequency's connection, the late "RPRT 0"
// would pass for the mode's answer.
TEST_F(SlowDaemons, ALateAnswerIsNotTakenForTheNextCommandsAndARefusalStillFails) {
    std::atomic<bool> refuse_frequency{false};
    testing_support::LineServer rigctld([&](int, const std::string& line) -> std::optional<std::string> {
        if (line == "\\chk_vfo") return "0\n";
        if (line.starts_with("F ")) {
            if (refuse_frequency) return "RPRT -1\n";
            std::this_thread::sleep_for(kHolds[0]);
            return "RPRT 0\n";
        }
        if (line.starts_with("M ")) return "RPRT -11\n";
        return "RPRT -11\n";
    });
    EXPECT_EQ(error_of([&] { tune_rig("127.0.0.1", rigctld.port(), 14'074'000, "USB"); }),
              "The radio did not accept “M USB 0” (RPRT -11).");
    // Refused in time, the frequency fails and no mode follows it.
    refuse_frequency = true;
    EXPECT_EQ(error_of([&] { tune_rig("127.0.0.1", rigctld.port(), 14'074'000, std::nullopt); }),
              "The radio did not accept “F 14074000” (RPRT -1).");
    // A command that cannot be sent fails.
    const auto nobody = testing_support::free_loopback_port();
    EXPECT_EQ(error_of([&] { tune_rig("127.0.0.1", nobody, 14'074'000, "USB"); }),
              "No connection to rigctld at 127.0.0.1:" + std::to_string(nobody) + ". Is rigctld running?");
}

// A connection whose reply was given up on takes no further command.
TEST_F(SlowDaemons, AConnectionOutOfStepTakesNoFurtherCommand) {
    testing_support::ScriptedServer late({}, 2 * kReplyTime);
    HamlibConnection c = connect_rigctld("127.0.0.1", late.port());
    EXPECT_TRUE(c.reader().in_step());
    EXPECT_EQ(error_of([&] { read_rigctld_line(c); }),
              "rigctld is running, but the radio does not answer it. Check the radio is on and connected, and the COM "
              "port, model and speed in the radio settings.");
    EXPECT_FALSE(c.reader().in_step());
    EXPECT_EQ(error_of([&] { start_hamlib_command(c); }),
              "Hamlib connection out of step: an earlier reply is still owed");
}

TEST_F(SlowDaemons, ALateTurnIsSentNotFailedAndTheStatusFollowsTheRotator) {
    for (const auto hold : kHolds) {
        SCOPED_TRACE(std::to_string(hold.count()) + " ms");
        testing_support::HamlibDaemon rotctld("rotctld");
        testing_support::HoldingProxy rotator(rotctld.port(), {"P "}, hold);
        Guarded<rotor::Status> status{std::string("rotor status unavailable")};
        model::rotor::Preferences prefs;
        prefs.enabled = true;
        prefs.port = rotator.port();
        WorkerHandle worker = start_rotor_poll(prefs, status, {nullptr, 50ms, 100ms});
        ASSERT_TRUE(eventually([&] { return status_now(status).connected && status_now(status).max_az.has_value(); }));

        const Sent sent = turn_rotor(prefs, 12, status);
        EXPECT_FALSE(sent.confirmed());
        EXPECT_EQ(sent.unconfirmed,
                  "The turn to 12° was sent, but rotctld has not confirmed it yet. The position shows as the rotator "
                  "reports it.");
        EXPECT_EQ(rotator.held(), 1);
        EXPECT_EQ(status_now(status).target, 12.0);
        ASSERT_TRUE(eventually([&] {
            const rotor::Status s = status_now(status);
            return !s.target && s.azimuth && std::abs(*s.azimuth - 12) <= 3;
        }));
        EXPECT_TRUE(status_now(status).connected);
    }
    set_message_language(0);
    testing_support::HamlibDaemon rotctld("rotctld");
    testing_support::HoldingProxy rotator(rotctld.port(), {"P "}, kHolds[0]);
    testing_support::RangedRotor rotor(rotator.port());
    EXPECT_EQ(turn_rotor(rotor.prefs, 200, rotor.status).unconfirmed,
              "Obrót na 200° wysłano, ale rotctld jeszcze go nie potwierdził. Pozycja pokaże się, gdy rotor ją poda.");
    // Answered in time, the turn is confirmed.
    rotor.prefs.port = rotctld.port();
    EXPECT_TRUE(turn_rotor(rotor.prefs, 10, rotor.status).confirmed());
}

// At the clients' own reply time of 2 s, a radio 3 s late and a rotator 6 s
// late, once each.
TEST(SlowDaemonsAtTheirOwnTime, ATuneThreeSecondsLateAndATurnSixSecondsLateAreSent) {
    set_message_language(1);
    {
        testing_support::HamlibDaemon rig("rigctld");
        testing_support::HoldingProxy radio(rig.port(), {"F ", "M "}, 3s);
        EXPECT_FALSE(tune_rig("127.0.0.1", radio.port(), 14'074'000, "USB").confirmed());
        EXPECT_GE(radio.held(), 2);
        EXPECT_EQ(test_rig_read("127.0.0.1", radio.port()), (RigReading{"USB", 14'074'000}));
    }
    testing_support::HamlibDaemon rotctld("rotctld");
    testing_support::HoldingProxy rotator(rotctld.port(), {"P "}, 6s);
    testing_support::RangedRotor rotor(rotator.port());
    EXPECT_FALSE(turn_rotor(rotor.prefs, 12, rotor.status).confirmed());
    EXPECT_EQ(status_now(rotor.status).target, 12.0);
    EXPECT_TRUE(eventually([&] {
        HamlibConnection c = connect_rotctld("127.0.0.1", rotator.port());
        return std::abs(read_rotor_position(c).azimuth - 12) <= 3;
    }));
    set_message_language(0);
}

}  // namespace
}  // namespace korvale::hamlib_client
