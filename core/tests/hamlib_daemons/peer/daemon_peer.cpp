// A back end in miniature for the orphan test: supervises rigctld with the
// dummy radio on the port given, prints the daemon's pid once it runs, then
// waits to be killed.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "hamlib_daemons/supervisor.hpp"

int main(int argc, char** argv) {
    using namespace korvale;
    if (argc < 2) return 2;
    hamlib_daemons::DaemonConfig config;
    config.launch = {true, 1, "/dev/null", 0};
    config.port = static_cast<std::uint16_t>(std::stoi(argv[1]));
    Guarded<hamlib_daemons::DaemonStatus> status{std::string("daemon status unavailable")};
    auto worker = hamlib_daemons::start_daemon_worker(config, status, [] {});
    while (true) {
        const auto s = status.with([](hamlib_daemons::DaemonStatus& v) { return v; });
        if (s.state == hamlib_daemons::DaemonState::running && s.pid) {
            std::printf("%u\n", *s.pid);
            std::fflush(stdout);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
}
