/*
 * Runs one daemon for as long as its worker lives. start_daemon_worker checks the configuration
 * and starts a thread in supervise_hamlib_daemon, which loops through finding the program,
 * checking that the port is free, spawning, watching and pausing before the next try. Its findings
 * reach the outside through set_daemon_status, and a second thread collects the child's error
 * output for the failure message. The stop flag is looked at in each phase, so stopping need not
 * wait for a long pause to run out.
 */
#include "hamlib_daemons/supervisor.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>

#include "base/files.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "base/threads.hpp"
#include "hamlib_daemons/daemon_programs.hpp"
#include "hamlib_daemons/messages.hpp"
#include "platform/process.hpp"

namespace korvale::hamlib_daemons {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kProbeTimeout{300};
constexpr std::chrono::milliseconds kWatchPause{500};
constexpr std::chrono::milliseconds kStopGrace{1000};
// A run longer than this clears the attempt count, so the next restart uses the first pause again.
constexpr std::chrono::seconds kLongRun{60};
// Longest wait for the reader to empty the pipe after the daemon has ended.
constexpr std::chrono::milliseconds kOutputDrain{1000};

// Whether something accepts connections on 127.0.0.1:port.
bool probe_port(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The socket is non-blocking, so the connection may still be under way. POLLOUT also reports a
    // refused attempt, which is why SO_ERROR decides.
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        rc = (::poll(&p, 1, static_cast<int>(kProbeTimeout.count())) == 1 &&
              ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                 ? 0
                 : -1;
    }
    ::close(fd);
    return rc == 0;
}

// A pause in 100 ms slices; false when the stop flag cut it short.
bool pause(const std::atomic<bool>& stop, std::chrono::milliseconds d) {
    return hamlib_client::wait_unless_stopped(stop, d);
}

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// An unusable slot reads like an empty one, so the supervisor carries on without the detail.
std::optional<std::string> copy_or_none(Guarded<std::optional<std::string>>& slot) {
    try {
        return slot.with([](auto& s) { return s; });
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<std::string> newest_line(Guarded<std::deque<std::string>>& lines) {
    try {
        return lines.with([](auto& l) { return l.empty() ? std::optional<std::string>() : l.back(); });
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Whose is the port? A daemon of ours left behind (its pid file names a
// live process of the same program) is stopped; anything else is left alone.
bool stop_leftover_daemon(model::HamlibTool tool, std::uint16_t port, const std::atomic<bool>& stop) {
    const fs::path pid_file = hamlib_pid_file_name(tool, port);
    std::ifstream in(pid_file);
    if (!in) return false;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto pid = numbers::parse_unsigned<std::uint32_t>(text::trim(content));
    if (!pid) return false;
    // The file goes before the process is checked, so it is used once. If the leftover still holds
    // the port later, the next round finds no file and reports the port as external.
    remove_quietly(pid_file);
    // kill treats zero and negative numbers as process groups, and a value above INT32_MAX would
    // turn negative in the cast. The program check guards against a pid that now belongs to
    // another process.
    if (*pid == 0 || *pid > static_cast<std::uint32_t>(INT32_MAX) ||
        !platform::process_runs_program(static_cast<pid_t>(*pid), program_name(tool)))
        return false;
    ::kill(static_cast<pid_t>(*pid), SIGTERM);
    const auto since = std::chrono::steady_clock::now();
    // Gives the port up to three seconds to come free. The result is true even if it does not,
    // since the caller probes again anyway.
    while (probe_port(port)) {
        if (std::chrono::steady_clock::now() - since >= 3s) break;
        if (!pause(stop, 200ms)) break;
    }
    return true;
}

}  // namespace

std::vector<std::string> hamlib_daemon_args(model::HamlibTool tool, const DaemonConfig& config, std::uint16_t port) {
    std::vector<std::string> args;
    args.push_back("--model=" + std::to_string(config.launch.model));
    args.push_back(std::string(tool == model::HamlibTool::rig ? "--rig-file=" : "--rot-file=") +
                   std::string(text::trim(config.launch.device)));
    // Speed 0 means that no speed was set, and the argument is left out.
    if (config.launch.speed != 0) args.push_back("--serial-speed=" + std::to_string(config.launch.speed));
    args.push_back("--port=" + std::to_string(port));
    args.push_back("--listen-addr=127.0.0.1");
    return args;
}

// Built from the tool and port alone, so a later run can find the file an earlier one left behind.
fs::path hamlib_pid_file_name(model::HamlibTool tool, std::uint16_t port) {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    return tmp / ("korvale-" + std::string(program_name(tool)) + "-" + std::to_string(port) + ".pid");
}

void set_daemon_status(Guarded<DaemonStatus>& status, DaemonStatus next, const Notifier& notify) {
    bool changed = false;
    try {
        // Comparing and replacing happen under one lock, while notify runs after it, so the
        // callback can read the status itself.
        changed = status.with([&](DaemonStatus& s) {
            const bool differ = !(s == next);
            s = std::move(next);
            return differ;
        });
    } catch (const Error&) {
        return;
    }
    if (changed && notify) notify();
}

void supervise_hamlib_daemon(const DaemonConfig& config, const std::atomic<bool>& stop, Guarded<DaemonStatus>& status,
                             const Notifier& notify, const SupervisorTiming& timing) {
    const std::string name(program_name(config.tool));
    auto publish = [&](DaemonState state, std::optional<std::string> message, std::optional<std::string> program,
                       std::optional<std::uint32_t> pid) {
        set_daemon_status(status, DaemonStatus{state, std::move(message), std::move(program), pid}, notify);
    };
    auto restart_pause = [&](std::size_t attempt) {
        const auto& p = timing.restart_pauses;
        // With the default list, attempts 0, 1, 2 and 3 wait 2, 5, 15 and 30 seconds, and later
        // ones stay at 30. An empty list gives 2 seconds.
        return p.empty() ? 2000ms : p[std::min(attempt, p.size() - 1)];
    };
    std::size_t attempt = 0;
    while (true) {
        if (stop.load()) break;
        // Looked up anew in each round, so a program installed in the meantime is found without
        // restarting the worker.
        const auto located = locate_hamlib_program(config.tool, config.folder);
        if (!located) {
            publish(DaemonState::missing, hamlib_missing_hint(config.tool), std::nullopt, std::nullopt);
            pause(stop, timing.missing_pause);
            continue;
        }
        const std::string program = located->string();
        // Must come before the spawn: another listener would make the watch loop's probe succeed
        // and pass for our daemon.
        if (probe_port(config.port)) {
            if (!stop_leftover_daemon(config.tool, config.port, stop)) {
                publish(DaemonState::external, std::nullopt, std::nullopt, std::nullopt);
                pause(stop, timing.external_pause);
            }
            continue;
        }
        auto args = hamlib_daemon_args(config.tool, config, config.port);
        // Limits of -180 and 180 give --set-conf=min_az=-180,max_az=180.
        if (config.limits)
            args.push_back("--set-conf=min_az=" + std::to_string(config.limits->first) +
                           ",max_az=" + std::to_string(config.limits->second));
        std::optional<platform::Child> child;
        try {
            child.emplace(platform::Child::spawn({.program = program, .args = args, .pipe_stderr = true}));
        } catch (const Error& e) {
            const std::string reason = e.cause() ? e.cause()->message() : e.message();
            publish(DaemonState::failed, program + ": " + reason, program, std::nullopt);
            pause(stop, restart_pause(attempt));
            ++attempt;
            continue;
        }
        const auto pid = static_cast<std::uint32_t>(child->pid());
        const fs::path pid_file = hamlib_pid_file_name(config.tool, config.port);
        try {
            files::write_atomic(pid_file, std::to_string(pid));
        } catch (const Error&) {
            // only a leftover daemon's recognition needs it
        }
        // Shared with the reader thread, which may outlive this round when the drain below gives
        // up on it.
        auto output = std::make_shared<DaemonOutput>();
        bool reading = false;
        // From here the descriptor is ours: the reader closes it at the end, or the handler below
        // does when the thread cannot be started. Without a reader the daemon still runs, but its
        // messages are lost.
        if (const int err_fd = child->take_stderr(); err_fd >= 0) {
            try {
                const std::string device(text::trim(config.launch.device));
                spawn_joined_at_exit("korvale-" + name + "-output",
                                     [err_fd, device, output] { read_daemon_output(err_fd, device, *output); });
                reading = true;
            } catch (...) {
                ::close(err_fd);
            }
        }
        const auto started = std::chrono::steady_clock::now();
        bool ready = false;
        std::optional<platform::ChildExit> ended;
        while (true) {
            if (stop.load()) {
                try {
                    child->terminate(kStopGrace);
                } catch (const Error&) {
                }
                // The pid file and the child go before off is published, so whoever sees off can
                // count on the daemon being gone.
                remove_quietly(pid_file);
                child.reset();
                publish(DaemonState::off, std::nullopt, std::nullopt, std::nullopt);
                return;
            }
            // Checked before the probe, so a daemon that has already ended is not shown as
            // running.
            ended = child->try_wait();
            if (ended) break;
            // Latches: once the port has answered it is not probed again during this run. A later
            // port error changes the message, not the state.
            if (!ready && probe_port(config.port)) ready = true;
            // Called in every pass, but set_daemon_status notifies only when something differs.
            publish(ready ? DaemonState::running : DaemonState::starting, copy_or_none(output->last_port_error),
                    program, pid);
            pause(stop, kWatchPause);
        }
        remove_quietly(pid_file);
        // Its last words may still be in the pipe: let the reader finish them.
        const auto ended_at = std::chrono::steady_clock::now();
        while (reading && !output->finished.load() && std::chrono::steady_clock::now() - ended_at < kOutputDrain &&
               !stop.load())
            std::this_thread::sleep_for(10ms);
        // A daemon that ran 90 seconds starts again at the first pause; one that ended after 10
        // seconds moves on to the next longer one.
        if (std::chrono::steady_clock::now() - started > kLongRun) attempt = 0;
        std::string message;
        // The most telling source wins: a recognised port error, then the newest output line, then
        // the exit status.
        if (auto port_error = copy_or_none(output->last_port_error))
            message = std::move(*port_error);
        else if (auto line = newest_line(output->recent_lines))
            message = format(msg::kStoppedLine, name, *line);
        else
            message = format(msg::kStoppedStatus, name, ended->text());
        publish(DaemonState::failed, std::move(message), program, std::nullopt);
        pause(stop, restart_pause(attempt));
        child.reset();
        ++attempt;
    }
    // Reached when the stop flag is seen between runs, when no child exists.
    publish(DaemonState::off, std::nullopt, std::nullopt, std::nullopt);
}

DaemonWorker start_daemon_worker(DaemonConfig config, Guarded<DaemonStatus>& status, Notifier notify,
                                 SupervisorTiming timing) {
    if (auto valid = model::validate_radio_launch(config.launch); !valid) throw valid.error();
    if (config.limits) {
        const int min = config.limits->first, max = config.limits->second;
        // Limits of -180 and 540 pass, as the span is exactly 720; -360 and 450 fail with a span
        // of 810. Limits for any tool but the rotor are refused too.
        if (!(max - min <= 720 && max <= 720 && min < max && min >= -360) || config.tool != model::HamlibTool::rotor)
            throw Error("invalid rotor limits");
    }
    // The worker takes its copy before config is moved into the thread below; in the other order
    // it would hold a moved-from value.
    DaemonWorker worker{config, {}};
    auto flag = worker.handle.stop_flag;
    worker.handle.thread =
        spawn_named("korvale-" + std::string(program_name(config.tool)),
                    [config = std::move(config), flag, &status, notify = std::move(notify),
                     timing = std::move(timing)] { supervise_hamlib_daemon(config, *flag, status, notify, timing); });
    return worker;
}

void stop_worker_thread(DaemonWorker& worker) { worker.handle.stop(); }

}  // namespace korvale::hamlib_daemons
