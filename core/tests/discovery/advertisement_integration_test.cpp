// The pairing advertisement through a real avahi-daemon. Each test program
// runs in a network namespace of its own, and the daemon on a private
// system bus of the test's, so the host's own bus and network see nothing.
#include "discovery/advertisement.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "discovery/find_pairing.hpp"
#include "discovery/loop.hpp"
#include "logbooks/store.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "support/eventually.hpp"
#include "support/fake_host.hpp"
#include "support/network_namespace.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::discovery {
namespace {

using testing::FakeHost;
using testing_support::eventually;

// A program run in the background until the test ends.
class Daemon {
public:
    // Its output goes to log, for a look when a test fails.
    Daemon(std::vector<std::string> args, const std::filesystem::path& log) {
        // The pointers lead into the strings of args, which is taken by value, so they stay valid
        // and writable until the spawn returns. The closing null marks the end of the list for
        // posix_spawnp.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Append mode lets several daemons write to one log without overwriting each other; both
        // of this test's daemons use daemons.log. The dup2 after it must come second, because it
        // copies the standard output just opened.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        // posix_spawnp searches PATH and reports failure through its return value. On failure the
        // pid is put back to -1, so the destructor has nothing to stop.
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // Ends the child and reaps it, waiting for as long as it takes to exit. The guard matters:
    // kill with 0 would signal the test's own process group, and with -1 every process it may
    // signal.
    ~Daemon() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// What a program prints on standard output, run to its end.
std::string output_of(const std::string& command) {
    // The command runs through the shell and its exit status is discarded. A pipe that can't be
    // opened gives an empty string, the same as a command that prints nothing.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The shell prints a path or name for a program it finds and nothing for one it doesn't, so any
// output means present. The name goes into the command unquoted and must be a plain word.
bool on_path(const char* program) { return output_of(std::string("command -v ") + program).size() > 0; }

// Writes the configuration files for both daemons and hands out the paths and the bus address. It
// starts nothing itself, so a test can point clients at a bus that isn't there.
class PrivateBus {
public:
    explicit PrivateBus(const std::filesystem::path& dir) : dir_(dir), socket_(dir / "system_bus") {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a daemon can read it.
        std::ofstream(dir / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>system</type><listen>unix:path="
            << socket_.string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
               "<allow own=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy>"
               "</busconfig>\n";
        // Only loopback and only IPv4 are served, so one service gives one resolved line. The
        // publish settings keep the daemon's own host records from being announced.
        std::ofstream(dir / "avahi-daemon.conf") << "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\n"
                                                    "enable-dbus=yes\n[wide-area]\nenable-wide-area=no\n"
                                                    "[publish]\npublish-hinfo=no\npublish-workstation=no\n";
    }
    std::string address() const { return "unix:path=" + socket_.string(); }
    const std::filesystem::path& socket() const { return socket_; }
    std::filesystem::path file(const char* name) const { return dir_ / name; }

private:
    std::filesystem::path dir_;
    std::filesystem::path socket_;
};

class AvahiTest : public testing_support::PrivateNetworkTest {
protected:
    void SetUp() override {
        PrivateNetworkTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before going on.
        if (IsSkipped()) return;
        for (const char* program : {"dbus-daemon", "avahi-daemon", "avahi-browse", "unshare"})
            if (!on_path(program)) GTEST_FAIL() << program << " is missing; scripts/install-deps installs it";
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned. An empty optional means the variable was not set, and TearDown then removes
        // it.
        if (const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) saved_bus_ = before;
        // Must come before any daemon or avahi-browse is started: child processes inherit the
        // environment, and that is how they find the private bus instead of the host's.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);
        // worker() and device_a() open the store in folder a, so the pair has to be made first.
        b_device_ = sync::testing::found_member_pair(dir_.path() / "a", dir_.path() / "b", identities_.store);
    }
    void TearDown() override {
        if (saved_bus_)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", saved_bus_->c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

    // The bus, then the daemon; ready once it takes a registration.
    void start_daemons() {
        // Both daemons stay in the foreground, by --nofork here and by the exec in the shell
        // command below, so the SIGTERM from ~Daemon reaches the daemon and not a wrapper. In that
        // shell command $0 is the configuration path, passed as an argument to avoid quoting it.
        dbus_ = std::make_unique<Daemon>(std::vector<std::string>{"dbus-daemon",
                                                                  "--config-file=" + bus_.file("bus.conf").string(),
                                                                  "--nofork", "--nopidfile"},
                                         bus_.file("daemons.log"));
        // avahi-daemon connects to the bus when it starts, so the bus socket has to exist first.
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(bus_.socket()); }));
        // Its own mount namespace gives the daemon a pid file of its own.
        avahi_ = std::make_unique<Daemon>(
            std::vector<std::string>{
                "unshare", "--mount", "sh", "-c",
                "mkdir -p /run/avahi-daemon && mount -t tmpfs tmpfs /run/avahi-daemon && exec avahi-daemon "
                "--no-drop-root --no-chroot --no-rlimits --no-proc-title -f \"$0\"",
                bus_.file("avahi-daemon.conf").string()},
            bus_.file("daemons.log"));
        // A running process doesn't yet mean a usable one, so a real registration is tried until
        // it stops throwing. Each try has a new id, so tries can't clash by name. The result is
        // dropped at once; the window test counts exactly one service later, so no probe may
        // linger.
        ASSERT_TRUE(eventually([&] {
            try {
                avahi_responder()->register_pairing_service(new_uuid_v4(), "probe", 1);
                return true;
            } catch (const Error&) {
                return false;
            }
        }));
    }

    // The resolved services of the pairing type, one avahi-browse line each.
    std::vector<std::string> resolved() {
        std::vector<std::string> lines;
        std::string line;
        // --terminate makes avahi-browse exit once it has listed what it knows, without which
        // output_of would never return. --no-db-lookup keeps the service type as written instead
        // of a readable name.
        for (const char c : output_of("avahi-browse --resolve --terminate --parsable --no-db-lookup "
                                      "_korvale-pair._tcp 2>/dev/null")) {
            if (c != '\n') {
                line.push_back(c);
                continue;
            }
            // In the parsable output "=" starts a resolved entry and "+" one merely seen, so only
            // entries with host, address and port are kept.
            if (line.starts_with("=;") && line.find(";IPv4;") != std::string::npos) lines.push_back(line);
            line.clear();
        }
        return lines;
    }
    // Skips resolving, as the device id is the service's instance name and already stands in the
    // plain listing.
    bool listed(const Uuid& device) {
        return output_of("avahi-browse --terminate --parsable _korvale-pair._tcp 2>/dev/null")
                   .find(device.to_string()) != std::string::npos;
    }

    DiscoveryWorker worker(const std::shared_ptr<FakeHost>& host) {
        DiscoveryWorker w;
        // The shortest interval send_interval gives; the lifetime derived from it below is 5
        // seconds.
        w.interval = std::chrono::milliseconds(250);
        w.target = *SocketAddress::parse("255.255.255.255:7356");
        w.store = logbooks::open_store(dir_.path() / "a", identities_.store);
        w.socket = bind_udp(*SocketAddress::parse("0.0.0.0:7356"), kDiscoveryReceiveTimeout);
        w.host = host;
        w.lifetime = announcement_lifetime(w.interval);
        w.responder = avahi_responder();
        // Shared with the fixture, so a test can end the loop from its own thread by clearing it.
        // The shutdown flag belongs to this worker alone and stays false.
        w.running = running_;
        w.shutdown = std::make_shared<std::atomic<bool>>(false);
        return w;
    }
    Uuid device_a() {
        store::Store a = logbooks::open_store(dir_.path() / "a", identities_.store);
        return store::load_identity(a.connection).device.id;
    }

    // The order of these members counts. bus_ writes its files into dir_, so dir_ comes first.
    // Destruction runs backwards: avahi_ stops before the dbus_ it is connected to, and the folder
    // goes last.
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    PrivateBus bus_{dir_.path()};
    Uuid b_device_;
    std::optional<std::string> saved_bus_;
    std::unique_ptr<Daemon> dbus_, avahi_;
    std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(true);
};

TEST_F(AvahiTest, TheOpenWindowIsFoundWithAvahiBrowseAndWithdrawnWhenItCloses) {
    start_daemons();
    auto host = std::make_shared<FakeHost>();
    host->change([](auto& s) { s.port = 7355; });
    // worker(host) runs here, in the test's thread, before the new thread starts. The lambda is
    // mutable so that it can move the worker into the loop.
    std::thread loop([w = worker(host)]() mutable { discovery_loop(std::move(w)); });

    const std::string id = device_a().to_string();
    std::vector<std::string> found;
    // Every try overwrites found, so the checks below see the lines of the try that succeeded.
    EXPECT_TRUE(eventually([&] { return !(found = resolved()).empty(); }));
    ASSERT_EQ(found.size(), 1u);
    // The fields are event, interface, protocol, instance name, type, domain, host name, address,
    // port and TXT strings. The port is the 7355 set in the host's state, not the 7356 of the
    // discovery socket.
    EXPECT_EQ(found[0], "=;lo;IPv4;" + id + ";_korvale-pair._tcp;local;korvale-" + id +
                            ".local;127.0.0.1;7355;\"name=shack\" \"v=1\"");
    // False means no warning; the test without a daemon expects true at the same place.
    EXPECT_EQ(host->state().reports.back(), false);

    host->change([](auto& s) { s.port.reset(); });  // the window closed
    EXPECT_TRUE(eventually([&] { return !listed(device_a()); }));

    // The flag has to be cleared before the join, or the join would wait for a loop that never
    // ends.
    running_->store(false);
    loop.join();
}

TEST_F(AvahiTest, WithoutADaemonTheWarningIsReportedAndProbesAreStillAnswered) {
    // The private bus is not started: nothing answers on it.
    auto host = std::make_shared<FakeHost>();
    host->change([](auto& s) { s.port = 7355; });
    std::thread loop([w = worker(host)]() mutable { discovery_loop(std::move(w)); });
    // Waits for the first report, since back() on an empty list is undefined.
    ASSERT_TRUE(host->wait([](auto& s) { return !s.reports.empty(); }));
    EXPECT_EQ(host->state().reports.back(), true);
    // The search goes by datagram straight to the worker's socket, so one offer shows that the
    // loop keeps answering after the responder has failed.
    EXPECT_EQ(find_pairing_offers(*SocketAddress::parse("127.0.0.1:7356")).size(), 1u);
    EXPECT_FALSE(host->state().dropped);
    running_->store(false);
    loop.join();
}

}  // namespace
}  // namespace korvale::discovery
