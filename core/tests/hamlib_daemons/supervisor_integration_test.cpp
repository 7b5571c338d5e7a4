// The supervisor of the program's own Hamlib daemons: the real rigctld
// started as a child, noticed and restarted when it dies, stopped clean; a
// daemon that reports its port busy; no program; a port held by another
// program; and no daemon left behind when the back end itself is killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "base/messages.hpp"
#include "hamlib_client/rig_client.hpp"
#include "hamlib_daemons/supervisor.hpp"
#include "platform/process.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"
#include "support/hamlib_daemon.hpp"
#include "support/paths.hpp"

namespace korvale::hamlib_daemons {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::eventually;

// Short times, so that a restart after a failure falls well within the waits of these tests.
SupervisorTiming fast() { return {{100ms}, 200ms, 200ms}; }

// A launch of model 1, the dummy radio, which needs no real device; tests that care about the
// device name pass their own.
DaemonConfig rig_config(std::uint16_t port, std::string device = "/dev/null") {
    DaemonConfig c;
    c.launch = {true, 1, std::move(device), 0};
    c.port = port;
    return c;
}

// Runs workers against one guarded status and records what they publish. The recorder captures the
// fixture, which must outlive the worker; the workers are locals of the test bodies for that
// reason.
class Supervisor : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
    // Returns a copy, so the guard is not held while a test compares the value.
    DaemonStatus now() {
        return status_.with([](DaemonStatus& s) { return s; });
    }
    // Every published value, in order.
    std::vector<DaemonStatus> seen() {
        std::lock_guard lock(m_);
        return seen_;
    }
    // The status is copied before m_ is locked, so the worker's thread never waits for the status
    // while holding the history.
    Notifier recorder() {
        return [this] {
            const auto s = now();
            std::lock_guard lock(m_);
            seen_.push_back(s);
        };
    }
    // Writes an executable rigctld with the given shell body and returns its folder, which a
    // config takes as the place to find the program. A second call replaces the script.
    std::string script_folder(const std::string& body) {
        const fs::path p = dir_.path() / "rigctld";
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(p, fs::perms::owner_all);
        return dir_.path().string();
    }

    Guarded<DaemonStatus> status_{std::string("daemon status unavailable")};
    std::mutex m_;
    std::vector<DaemonStatus> seen_;
    store::testing::TempFolder dir_;
};

TEST_F(Supervisor, RunsRigctldRestartsItAfterSigkillAndStopsItClean) {
    const auto port = testing_support::free_loopback_port();
    DaemonWorker worker = start_daemon_worker(rig_config(port), status_, recorder(), fast());
    ASSERT_TRUE(eventually([&] { return now().state == DaemonState::running; }));
    const pid_t first = static_cast<pid_t>(*now().pid);
    EXPECT_EQ(now().program, "/usr/bin/rigctld");
    // Reads through the daemon's TCP port: "running" has to mean that it answers, not just that a
    // process exists.
    EXPECT_EQ(hamlib_client::test_rig_read("127.0.0.1", port).frequency_hz, 145'000'000u);
    // While the daemon runs, a file named after tool and port holds its pid.
    std::ifstream pid_file(hamlib_pid_file_name(model::HamlibTool::rig, port));
    std::string pid_text;
    pid_file >> pid_text;
    EXPECT_EQ(pid_text, std::to_string(first));

    // SIGKILL cannot be caught, so the daemon gets no chance to say goodbye or clean up.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // The pid has to change too: just after the kill the status may still say running with the old
    // pid.
    ASSERT_TRUE(eventually([&] { return now().state == DaemonState::running && now().pid != std::uint32_t(first); }));
    const auto history = seen();
    // The failed state lasts only until the restart, and polling could miss it, so it is looked
    // for in the recorded history.
    const auto failed = std::find_if(history.begin(), history.end(),
                                     [](const DaemonStatus& s) { return s.state == DaemonState::failed; });
    ASSERT_NE(failed, history.end());
    // No output explains this end, so the message names the signal; 9 is SIGKILL.
    EXPECT_EQ(failed->message, "rigctld stopped (signal: 9).");
    EXPECT_EQ(failed->pid, std::nullopt);
    EXPECT_FALSE(testing_support::process_alive(first));

    const pid_t second = static_cast<pid_t>(*now().pid);
    stop_worker_thread(worker);
    // A stopped worker leaves the default status: off, with no message, program or pid.
    EXPECT_EQ(now(), DaemonStatus{});
    EXPECT_FALSE(testing_support::process_alive(second));
    EXPECT_FALSE(fs::exists(hamlib_pid_file_name(model::HamlibTool::rig, port)));
}

TEST_F(Supervisor, ADaemonThatCannotOpenItsPortIsShownWithTheOperatorsText) {
    const std::string folder =
        script_folder("echo 'rig_open: unable to open /dev/ttyUSB9: Device or resource busy' >&2; exit 1");
    // The spaces around the device are deliberate: the message below names the port without them.
    DaemonConfig config = rig_config(testing_support::free_loopback_port(), " /dev/ttyUSB9 ");
    config.folder = folder;
    DaemonWorker worker = start_daemon_worker(config, status_, recorder(), fast());
    ASSERT_TRUE(eventually([&] { return now().state == DaemonState::failed; }));
    EXPECT_EQ(now().message, "Port /dev/ttyUSB9 is taken by another program, e.g. WSJT-X or the maker's software.");
    EXPECT_EQ(now().program, folder + "/rigctld");
}

TEST_F(Supervisor, ADaemonThatEndsWithOutputShowsItsLastLine) {
    DaemonConfig config = rig_config(testing_support::free_loopback_port());
    // The blank last line is passed over and the spaces around "last words" are trimmed, so the
    // message quotes the second line.
    config.folder = script_folder("echo first >&2; echo '  last words  ' >&2; echo >&2; exit 4");
    DaemonWorker worker = start_daemon_worker(config, status_, recorder(), fast());
    ASSERT_TRUE(eventually([&] { return now().state == DaemonState::failed; }));
    EXPECT_EQ(now().message, "rigctld stopped: last words");
    config.folder = script_folder("exit 4");
    // The first worker is stopped before the next starts; otherwise its failed status could
    // satisfy the wait below.
    stop_worker_thread(worker);
    worker = start_daemon_worker(config, status_, recorder(), fast());
    ASSERT_TRUE(eventually([&] { return now().state == DaemonState::failed; }));
    // With nothing printed, the exit code takes the place of the last line.
    EXPECT_EQ(now().message, "rigctld stopped (exit code: 4).");
}

TEST_F(Supervisor, NoProgramAndAPortOfAnotherProgram) {
    const char* path = std::getenv("PATH");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = path ? path : "";
    ::setenv("PATH", dir_.path().c_str(), 1);
    // PATH now names just the empty temporary folder, so the search finds no rigctld. The port
    // plays no part, as nothing gets launched.
    DaemonWorker missing = start_daemon_worker(rig_config(4532), status_, recorder(), fast());
    ASSERT_TRUE(eventually([&] { return now().state == DaemonState::missing; }));
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(now().message,
              "rigctld was not found. Download the Hamlib installer from hamlib.github.io and install it in the "
              "default place. If Hamlib is in another folder, point to the program.");
    stop_worker_thread(missing);
    // Stopping clears the status even when no daemon was ever started.
    EXPECT_EQ(now(), DaemonStatus{});

    // Someone else listens; a pid file of ours names an unrelated process.
    testing_support::ScriptedServer other({});
    const fs::path pid_file = hamlib_pid_file_name(model::HamlibTool::rig, other.port());
    // The pid is that of this test: a live process that is no rigctld. A worker that killed
    // whatever the file names would end the test run itself.
    std::ofstream(pid_file) << ::getpid();
    DaemonWorker worker = start_daemon_worker(rig_config(other.port()), status_, recorder(), fast());
    // The port already answers, so the worker reports the other program instead of launching a
    // daemon that could not bind.
    ASSERT_TRUE(eventually([&] { return now().state == DaemonState::external; }));
    // The misleading file is removed, though the process it names is left alone.
    EXPECT_FALSE(fs::exists(pid_file));
    stop_worker_thread(worker);
}

TEST_F(Supervisor, NoDaemonOutlivesTheBackEndKilledWithSigkill) {
    // A separate process plays the back end, since the test cannot kill itself and then look at
    // the result.
    platform::Child back_end = platform::Child::spawn({.program = testing_support::built_program(KORVALE_HAMLIB_PEER),
                                                       .args = {std::to_string(testing_support::free_loopback_port())},
                                                       .pipe_stdout = true});
    const int out = back_end.take_stdout();
    // The peer prints the pid once its daemon runs, so reading up to the newline also waits for
    // the start.
    std::string line;
    char c;
    while (::read(out, &c, 1) == 1 && c != '\n') line += c;
    ::close(out);
    const pid_t daemon = static_cast<pid_t>(std::stoi(line));
    ASSERT_TRUE(testing_support::process_alive(daemon));
    ::kill(back_end.pid(), SIGKILL);
    // Reaps the killed peer. Its destructors never ran, so the daemon's end cannot depend on them.
    back_end.wait();
    // The daemon ends on its own a little later, hence the wait.
    EXPECT_TRUE(eventually([&] { return !testing_support::process_alive(daemon); }));
}

TEST(DaemonArguments, CommandLinesPidFilesAndLimits) {
    DaemonConfig c;
    c.launch = {true, 311, " /dev/ttyUSB0 ", 38400};
    // The device is trimmed, and the daemon listens on loopback alone.
    EXPECT_EQ(hamlib_daemon_args(model::HamlibTool::rig, c, 4532),
              (std::vector<std::string>{"--model=311", "--rig-file=/dev/ttyUSB0", "--serial-speed=38400", "--port=4532",
                                        "--listen-addr=127.0.0.1"}));
    // Speed 0 means no speed option: five arguments become four. The rotor's daemon takes its
    // device under another option name.
    c.launch.speed = 0;
    EXPECT_EQ(hamlib_daemon_args(model::HamlibTool::rotor, c, 4533)[1], "--rot-file=/dev/ttyUSB0");
    EXPECT_EQ(hamlib_daemon_args(model::HamlibTool::rotor, c, 4533).size(), 4u);
    EXPECT_EQ(hamlib_pid_file_name(model::HamlibTool::rig, 4532).filename(), "korvale-rigctld-4532.pid");
    Guarded<DaemonStatus> status{std::string("x")};
    c.limits = std::pair<std::int16_t, std::int16_t>{-360, 360};
    // A bad config throws out of start_daemon_worker to the caller; it is not reported through the
    // status.
    EXPECT_EQ(testing_support::error_of([&] { start_daemon_worker(c, status, {}); }), "invalid rotor limits");
    c.tool = model::HamlibTool::rotor;
    c.limits = std::pair<std::int16_t, std::int16_t>{-181, 540};
    EXPECT_EQ(testing_support::error_of([&] { start_daemon_worker(c, status, {}); }), "invalid rotor limits");
    // The limits are still wrong here, yet the model is what gets reported, so it is checked
    // first. The text is Polish because this test leaves the language at 0.
    c.launch.model = 0;
    EXPECT_EQ(testing_support::error_of([&] { start_daemon_worker(c, status, {}); }), "Wybierz model z listy Hamlib.");
}

TEST(DaemonStatusUpdates, OnlyChangesNotify) {
    Guarded<DaemonStatus> status{std::string("x")};
    int notices = 0;
    const Notifier count = [&] { ++notices; };
    // Differs from the default "off", so it counts; the identical second call does not, and the
    // change to running makes two.
    set_daemon_status(status, {DaemonState::starting, std::nullopt, "/usr/bin/rigctld", 7}, count);
    set_daemon_status(status, {DaemonState::starting, std::nullopt, "/usr/bin/rigctld", 7}, count);
    set_daemon_status(status, {DaemonState::running, std::nullopt, "/usr/bin/rigctld", 7}, count);
    EXPECT_EQ(notices, 2);
}

}  // namespace
}  // namespace korvale::hamlib_daemons
