#pragma once
// The program's own rigctld or rotctld: a supervisor thread starts the
// daemon as a child on 127.0.0.1 and the configured port, watches it until
// the port answers, restarts it with growing pauses when it ends, stands
// aside while another program holds the port and stops it when told to.
// Everything it learns goes into one DaemonStatus.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/threads.hpp"
#include "hamlib_client/worker_handle.hpp"
#include "hamlib_daemons/daemon_status.hpp"
#include "model/launch.hpp"

namespace korvale::hamlib_daemons {

struct DaemonConfig {
    model::Launch launch;
    std::optional<std::string> folder;                            // the operator's Hamlib folder
    std::optional<std::pair<std::int16_t, std::int16_t>> limits;  // rotator only
    std::uint16_t port = 0;
    model::HamlibTool tool = model::HamlibTool::rig;
    bool operator==(const DaemonConfig&) const = default;
};

using Notifier = std::function<void()>;

// Without the limits argument, which the supervisor appends.
std::vector<std::string> hamlib_daemon_args(model::HamlibTool tool, const DaemonConfig& config, std::uint16_t port);
std::filesystem::path hamlib_pid_file_name(model::HamlibTool tool, std::uint16_t port);
// Notifies only when the value changed; a poisoned status drops it.
void set_daemon_status(Guarded<DaemonStatus>& status, DaemonStatus next, const Notifier& notify);

// Restart pauses, in the order of the attempts; tests shorten them.
struct SupervisorTiming {
    std::vector<std::chrono::milliseconds> restart_pauses{std::chrono::seconds(2), std::chrono::seconds(5),
                                                          std::chrono::seconds(15), std::chrono::seconds(30)};
    std::chrono::milliseconds missing_pause{10'000};
    std::chrono::milliseconds external_pause{5'000};
};

// Returns once the stop flag was seen, the daemon stopped and reaped, its
// pid file gone and the status off.
void supervise_hamlib_daemon(const DaemonConfig& config, const std::atomic<bool>& stop, Guarded<DaemonStatus>& status,
                             const Notifier& notify, const SupervisorTiming& timing = {});

// What a supervisor slot holds.
struct DaemonWorker {
    DaemonConfig config;
    hamlib_client::WorkerHandle handle;
};

// Checks the launch and the limits and starts the supervisor thread. The
// status must outlive the worker.
DaemonWorker start_daemon_worker(DaemonConfig config, Guarded<DaemonStatus>& status, Notifier notify,
                                 SupervisorTiming timing = {});
// Sets the flag and returns when the thread (and so its daemon) has ended.
void stop_worker_thread(DaemonWorker& worker);

// The daemon's standard error, read line by line on a thread of its own:
// its last three non-blank lines and the last port failure it reported.
struct DaemonOutput {
    Guarded<std::optional<std::string>> last_port_error{std::string("daemon output unavailable")};
    Guarded<std::deque<std::string>> recent_lines{std::string("daemon output unavailable")};
    std::atomic<bool> finished{false};  // the reader reached the end of the stream
};
void read_daemon_output(int fd, std::string device, DaemonOutput& output);

}  // namespace korvale::hamlib_daemons
