/*
 * Starts a supervised daemon on a loopback port and polls its status until a reading succeeds, the
 * daemon is reported missing or failed, or the time is up. Each of these leaves the loop, and the
 * worker is stopped before the reading is returned or the error thrown.
 */
#include "hamlib_daemons/connection_test.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "hamlib_daemons/messages.hpp"

namespace korvale::hamlib_daemons {
namespace {

constexpr std::chrono::seconds kStartLimit{12};
constexpr std::chrono::milliseconds kPollPause{300};

std::uint16_t free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw os_error(errno);
    // Zeroed, so the port is 0 and the system picks a free one; getsockname then tells which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        // Kept before close, which may change errno.
        const int e = errno;
        ::close(fd);
        throw os_error(e);
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace

hamlib_client::RigReading test_radio_connection(const model::Launch& launch, const std::optional<std::string>& folder,
                                                const SupervisorTiming& timing) {
    const std::uint16_t port = free_loopback_port();
    // Declared before the worker that writes it, so it is destroyed after it.
    Guarded<DaemonStatus> status{std::string("daemon status unavailable")};
    DaemonConfig config{launch, folder, std::nullopt, port, model::HamlibTool::rig};
    if (auto valid = model::validate_radio_launch(config.launch); !valid) throw valid.error();
    DaemonWorker worker = start_daemon_worker(
        config, status, [] {}, timing);
    std::optional<hamlib_client::RigReading> reading;
    std::optional<Error> failure, last_read;
    const auto since = std::chrono::steady_clock::now();
    while (true) {
        std::optional<DaemonStatus> now;
        try {
            now = status.with([](DaemonStatus& s) { return s; });
        } catch (const Error&) {
        }
        if (now && (now->state == DaemonState::missing || now->state == DaemonState::failed) && now->message) {
            failure = Error(*now->message);
            break;
        }
        if (now && now->state == DaemonState::running) {
            try {
                reading = hamlib_client::test_rig_read("127.0.0.1", port);
                break;
            } catch (const Error& e) {
                // A running daemon may not answer yet, so the error is only kept for the time
                // limit and the read is tried again.
                last_read = e;
            }
        }
        // Checked between tries, so a read begun in time may finish after the limit.
        if (std::chrono::steady_clock::now() - since > kStartLimit) {
            failure = last_read ? *last_read : Error(tr(msg::kDidNotStart));
            break;
        }
        std::this_thread::sleep_for(kPollPause);
    }
    std::optional<std::string> message;
    try {
        // Taken before the stop, so nothing written while stopping can replace it.
        message = status.with([](DaemonStatus& s) { return s.message; });
    } catch (const Error&) {
    }
    stop_worker_thread(worker);
    if (reading) return *reading;
    if (message) throw Error(*message);
    // Set on both ways out of the loop that bring no reading.
    throw *failure;
}

}  // namespace korvale::hamlib_daemons
