// The radio and rotor requests through the request entry, with the real
// workers against Hamlib's dummy daemons: the snapshot follows the radio,
// tuning reaches it, the program's own rigctld and rotctld run as children
// of the session and are gone once it closes, and the rotator turns.
#include <gtest/gtest.h>

#include <cmath>

#include "dispatch/dispatch.hpp"
#include "dispatch/snapshot.hpp"
#include "dispatch/support.hpp"
#include "handlers/station/hamlib_workers.hpp"
#include "handlers/station/station_workers.hpp"
#include "handlers/station_status.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"
#include "support/hamlib_daemon.hpp"
#include "support/holding_proxy.hpp"

namespace korvale::dispatch {
namespace {

using namespace std::chrono_literals;
using testing_support::error_of;
using testing_support::eventually;

// Runs each test with the real workers on short intervals, so that the eventually() waits end
// soon. Workers poll on their own, so a test waits for a reading instead of expecting it right
// after a request.
class HamlibRequests : public testing::SessionTest {
public:
    void SetUp() override {
        SessionTest::SetUp();
        handlers::StationTiming timing;
        timing.supervisor = {{100ms}, 200ms, 200ms};
        timing.rig_poll = 100ms;
        timing.rotor_poll = 100ms;
        timing.reconnect = 100ms;
        // Set before a test sends its first request, so that the requests meet the real workers
        // with these timings.
        session().slot<handlers::StationWorkersSlot>().set(handlers::hamlib_station_workers(timing));
    }
    void TearDown() override {
        // A test's own daemons and proxies are locals of its body and are already destroyed here,
        // so the workers may be polling a closed port. Some tests close the session themselves, so
        // closing it a second time must do no harm.
        session().close_logbook_session();
        SessionTest::TearDown();
    }

protected:
    json::Value run(requests::Request request) { return run_request(session(), std::move(request)); }
    dispatch::Snapshot snapshot() { return dispatch::handle_snapshot(session()); }
    // Tuning is off unless a test asks for it; whatever is not set here, the address included,
    // keeps its default.
    static model::rig::Preferences rig_at(std::uint16_t port, bool tune = false) {
        model::rig::Preferences p;
        p.enabled = true;
        p.port = port;
        p.tune = tune;
        return p;
    }
};

TEST_F(HamlibRequests, TheSnapshotFollowsTheRadioAndTuningReachesIt) {
    testing_support::HamlibDaemon rig("rigctld");
    run(requests::Rig{rig_at(rig.port())});
    // The radio's status is shown before the operating state takes the
    // reading in, so the test waits for both.
    ASSERT_TRUE(eventually([&] {
        // Both values come from one snapshot, so the wait ends only when they agree at the same
        // moment.
        const auto now = snapshot();
        return now.rig.status.frequency_hz == 145'000'000u && now.operating.frequency_hz == 145'000'000u;
    }));
    auto s = snapshot();
    EXPECT_TRUE(s.rig.status.connected);
    EXPECT_EQ(s.rig.status.rig_mode, "FM");
    EXPECT_EQ(s.operating.frequency_hz, 145'000'000u);
    EXPECT_EQ(s.operating.band, "2m");
    EXPECT_EQ(s.operating.mode, "FM");
    // The settings above left tuning off, so this is refused before anything reaches the radio;
    // the count of sends below relies on that.
    EXPECT_EQ(error_of([&] {
                  run(requests::RigTune{14'074'000, "SSB", ""});
              }),
              "Tuning the radio is off in the radio settings.");

    run(requests::Rig{rig_at(rig.port(), true)});
    // The request names only SSB. At 14.074 MHz the radio is put in USB, which the radio's status
    // and the submode show below, while the operating mode stays SSB.
    EXPECT_EQ(json::to_compact(run(requests::RigTune{14'074'000, "SSB", ""})), R"({"confirmed":true,"message":null})");
    // The worker learns of the send, and so of the readings it may outdate;
    // the refused one never went out.
    EXPECT_EQ(session().slot<handlers::StationStatus>().rig_sends.mark().begun, 1u);
    // The operating state takes the tune at once; the radio's own status
    // follows at its next poll.
    ASSERT_TRUE(eventually([&] {
        const auto now = snapshot();
        return now.operating.frequency_hz == 14'074'000u && now.rig.status.rig_mode == "USB";
    }));
    s = snapshot();
    EXPECT_EQ(s.rig.status.rig_mode, "USB");
    EXPECT_EQ(s.operating.band, "20m");
    EXPECT_EQ(s.operating.mode, "SSB");
    EXPECT_EQ(s.operating.submode, "USB");

    // Spaces around the address are trimmed, so this one works, and an address of spaces alone is
    // refused as empty. Port 0 gets the same text when the settings are saved.
    const json::Value model = run(requests::RigIdentify{" 127.0.0.1 ", rig.port()});
    EXPECT_EQ(json::to_compact(model), R"({"model":"Hamlib Dummy"})");
    EXPECT_EQ(error_of([&] { run(requests::RigIdentify{" ", rig.port()}); }), "Enter the rigctld address and port.");
    EXPECT_EQ(error_of([&] { run(requests::Rig{rig_at(0)}); }), "Enter the rigctld address and port.");
}

// A slow radio and rotator: their daemons' answers to the set commands and
// the turn come three times the reply time late. The requests answer that
// the command was sent and is not yet confirmed, and the snapshot then
// shows what the daemons report.
TEST_F(HamlibRequests, ALateRadioOrRotatorIsAnsweredAsSentAndTheSnapshotFollowsIt) {
    // Stays in force for the whole test, since the rotator's half depends on it as well. The
    // proxies below hold answers for 1500 ms, well past this limit of 500 ms.
    const testing_support::ShortReplyTime reply_time(500ms);
    testing_support::HamlibDaemon rig("rigctld");
    // Only the commands that set frequency and mode are held. The polls use the lower-case f and m
    // and pass at once, so the radio stays connected and its reading can show the change.
    testing_support::HoldingProxy radio(rig.port(), {"F ", "M "}, 1500ms);
    run(requests::Rig{rig_at(radio.port(), true)});
    ASSERT_TRUE(eventually([&] { return snapshot().rig.status.frequency_hz == 145'000'000u; }));
    EXPECT_EQ(json::to_compact(run(requests::RigTune{14'074'000, "SSB", ""})),
              R"({"confirmed":false,"message":"Sent to the radio, but rigctld has not confirmed it yet. The )"
              R"(frequency and mode show as the radio reports them."})");
    ASSERT_TRUE(eventually([&] {
        const auto s = snapshot();
        return s.rig.status.frequency_hz == 14'074'000u && s.rig.status.rig_mode == "USB";
    }));
    // An answer that came too late for the request must not stay behind as an error in the radio's
    // status.
    EXPECT_EQ(snapshot().rig.status.error, std::nullopt);

    testing_support::HamlibDaemon rotctld("rotctld");
    testing_support::HoldingProxy rotator(rotctld.port(), {"P "}, 1500ms);
    model::rotor::Preferences p;
    p.enabled = true;
    p.connection = model::rotor::RotorConnection::external;
    p.port = rotator.port();
    run(requests::Rotor{p});
    // The turn waits for the rotator's limits too, not just for the connection.
    ASSERT_TRUE(eventually([&] { return snapshot().rotor.status.connected && snapshot().rotor.status.max_az; }));
    EXPECT_EQ(json::to_compact(run(requests::RotorTurn{12})),
              R"({"confirmed":false,"message":"The turn to 12° was sent, but rotctld has not confirmed it yet. The )"
              R"(position shows as the rotator reports it."})");
    // The target shows although the turn was not confirmed: it was sent, and the rotator may
    // already be moving.
    EXPECT_EQ(snapshot().rotor.status.target, 12.0);
    ASSERT_TRUE(eventually([&] {
        const auto s = snapshot().rotor.status;
        // The target is cleared once the rotator arrives. A position within 3 degrees counts, here
        // from 9 to 15, and the azimuth is tested for a value before it is read.
        return !s.target && s.azimuth && std::abs(*s.azimuth - 12) <= 3;
    }));
}

TEST_F(HamlibRequests, TheProgramsOwnRigctldRunsUntilTheLogbookCloses) {
    // The port is chosen beforehand because the session starts the daemon itself, and the launch
    // and the radio settings have to meet on it.
    const auto port = testing_support::free_loopback_port();
    run(requests::HamlibLaunch{model::HamlibTool::rig, "", model::Launch{true, 1, " /dev/null ", 0}});
    run(requests::Rig{rig_at(port)});
    ASSERT_TRUE(eventually([&] {
        const auto s = snapshot();
        return s.rig.daemon.state == hamlib_daemons::DaemonState::running && s.rig.status.connected;
    }));
    // The pid is read only after the wait has seen the daemon running, and kept so that the
    // process can still be looked up once the session is closed.
    const pid_t daemon = static_cast<pid_t>(*snapshot().rig.daemon.pid);
    EXPECT_TRUE(testing_support::process_alive(daemon));
    EXPECT_EQ(snapshot().rig.launches.at(0).launch.device, "/dev/null");
    // Applying unchanged settings keeps the same daemon.
    run(requests::Rig{rig_at(port)});
    // The same pid shows that the daemon was not stopped and started again.
    EXPECT_EQ(snapshot().rig.daemon.pid, std::uint32_t(daemon));
    session().close_logbook_session();
    // Checked at once, without eventually(): closing the session must not return before the child
    // has ended.
    EXPECT_FALSE(testing_support::process_alive(daemon));
}

TEST_F(HamlibRequests, TheRotatorTurnsThroughTheRequests) {
    testing_support::HamlibDaemon rotctld("rotctld");
    EXPECT_EQ(error_of([&] { run(requests::RotorTurn{30}); }), "The rotator is switched off in Settings.");
    model::rotor::Preferences p;
    p.enabled = true;
    p.connection = model::rotor::RotorConnection::external;
    p.port = rotctld.port();
    run(requests::Rotor{p});
    ASSERT_TRUE(eventually([&] { return snapshot().rotor.status.connected; }));
    EXPECT_EQ(snapshot().rotor.status.model, "Hamlib Dummy");
    run(requests::RotorTurn{30});
    EXPECT_EQ(snapshot().rotor.status.target, 30.0);
    run(requests::RotorStop{});
    // Stopping clears the target at once, without waiting for a poll.
    EXPECT_EQ(snapshot().rotor.status.target, std::nullopt);
    EXPECT_EQ(json::to_compact(run(requests::RotorIdentify{"127.0.0.1", rotctld.port()})),
              R"({"model":"Hamlib Dummy"})");
    // A request with all its options absent is an error, not a change of nothing.
    EXPECT_EQ(error_of([&] { run(requests::RotorOptions{}); }), "no rotor options supplied");
    // The names are trimmed and empty ones dropped, leaving A, A, B, A. The repeat next to its
    // equal goes, but the A after B stays, which gives A, B, A.
    run(requests::RotorOptions{std::nullopt, model::rotor::Parking{90, true},
                               std::vector<std::string>{" A", "A", "", "B", "A"}});
    EXPECT_EQ(snapshot().rotor.preferences.antennas, (std::vector<std::string>{"A", "B", "A"}));
    run(requests::RotorPark{});
    // Parking is a turn to the stored position, so the 90 set above becomes the target.
    EXPECT_EQ(snapshot().rotor.status.target, 90.0);
}

TEST_F(HamlibRequests, ALocalRotatorGetsTheProgramsOwnRotctld) {
    const auto port = testing_support::free_loopback_port();
    model::rotor::Configuration c;
    c.connection = model::rotor::RotorConnection::local;
    c.host = "127.0.0.1";
    c.port = port;
    c.min_az = -180;
    c.max_az = 540;
    // A local rotator needs a launch, because the program has to start the daemon itself; the same
    // configuration is accepted once it has one.
    EXPECT_EQ(error_of([&] { run(requests::ConfigureRotor{c}); }), "Choose the controller model and port.");
    c.launch = model::Launch{false, 1, "/dev/null", 0};
    run(requests::ConfigureRotor{c});
    run(requests::RotorOptions{true, std::nullopt, std::nullopt});
    // Running, connected and limits known are separate steps, and the checks below read both the
    // pid and the upper limit.
    ASSERT_TRUE(eventually([&] {
        const auto s = snapshot();
        return s.rotor.daemon.state == hamlib_daemons::DaemonState::running && s.rotor.status.connected &&
               s.rotor.status.max_az;
    }));
    EXPECT_EQ(snapshot().rotor.status.max_az, 540.0);  // the limits reached the daemon
    const pid_t daemon = static_cast<pid_t>(*snapshot().rotor.daemon.pid);
    session().close_logbook_session();
    EXPECT_FALSE(testing_support::process_alive(daemon));
}

TEST_F(HamlibRequests, ModelListsAndSerialPortsAnswerTheirOwnShapes) {
    const json::Value models = run(requests::HamlibModels{model::HamlibTool::rotor});
    // The test expects Hamlib's tools to be installed in /usr/bin. With no folder chosen the
    // program is still found, and both hint and folder are null.
    EXPECT_EQ(json::to_compact(*models.find("program")), R"("/usr/bin/rotctld")");
    EXPECT_TRUE(models.find("hint")->is_null());
    EXPECT_TRUE(models.find("folder")->is_null());
    EXPECT_GT(models.find("models")->size(), 1u);
    // The ports differ from one machine to the next, so only the shape of the answer is checked.
    EXPECT_TRUE(run(requests::SerialPorts{}).is_array());
    EXPECT_EQ(error_of([&] { run(requests::HamlibFolder{"/tmp"}); }), "There is no rigctld or rotctld in this folder.");
    // The path of the program itself is accepted in place of its folder, and the folder that holds
    // it is what gets stored.
    run(requests::HamlibFolder{"/usr/bin/rigctld"});
    EXPECT_EQ(json::to_compact(*run(requests::HamlibModels{model::HamlibTool::rig}).find("folder")), R"("/usr/bin")");
}

TEST_F(HamlibRequests, ARadioTestAnswersFrequencyAndMode) {
    // The test takes its launch from the request and needs no radio settings saved first. The
    // values are the ones the dummy radio starts with.
    EXPECT_EQ(json::to_compact(run(requests::RigTest{model::Launch{false, 1, "/dev/null", 0}})),
              R"({"frequency_hz":145000000,"rig_mode":"FM"})");
}

}  // namespace
}  // namespace korvale::dispatch
