/*
 * Starts a child with both output pipes attached, then loops in one thread, polling for its exit
 * and draining the pipes until both have ended. Both streams are read in the same loop because a
 * child blocked on a full stderr pipe would never finish its stdout. Failures inside the loop
 * leave through one lambda that closes the pipes and stops the child.
 */
#include "bounded_process/bounded_process.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "platform/process.hpp"

namespace korvale::bounded_process {
namespace {

constexpr Message kOutputLimit{"Program zewnętrzny przekroczył limit odpowiedzi.",
                               "The external program exceeded its output limit."};
constexpr Message kTimeLimit{"Program zewnętrzny przekroczył limit czasu.",
                             "The external program exceeded its time limit."};
// A program told to stop gets this long before it is killed.
constexpr std::chrono::milliseconds kGrace{500};

struct Stream {
    int fd = -1;
    std::string bytes;
    bool open() const { return fd >= 0; }
};

}  // namespace

BoundedOutput run_bounded_process(ExternalCommand command, std::chrono::nanoseconds time_limit,
                                  std::uint64_t output_limit) {
    platform::Child child = platform::Child::spawn({.program = std::move(command.program),
                                                    .args = std::move(command.args),
                                                    .pipe_stdout = true,
                                                    .pipe_stderr = true});
    Stream streams[2];
    streams[0].fd = child.take_stdout();
    streams[1].fd = child.take_stderr();
    auto close_all = [&] {
        for (auto& s : streams)
            if (s.open()) {
                ::close(s.fd);
                // The -1 marks the stream as closed, so a later pass cannot close a descriptor
                // number that has since been reused.
                s.fd = -1;
            }
    };
    if (!streams[0].open() || !streams[1].open()) {
        close_all();
        throw Error(!streams[0].open() ? "stdout pipe unavailable" : "stderr pipe unavailable");
    }
    const auto start = std::chrono::steady_clock::now();
    // Tests the limit by subtraction, since start + time_limit could overflow for a huge limit
    // such as nanoseconds::max(); such a limit gets the latest time point as its deadline.
    const bool bounded = time_limit <= std::chrono::steady_clock::time_point::max() - start;
    const auto deadline = bounded ? start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(time_limit)
                                  : std::chrono::steady_clock::time_point::max();
    // The pipes are closed before the child is stopped, so a child blocked on writing is released.
    // An error from stopping it is dropped so that the caller sees the first one.
    auto fail = [&](Error error) -> BoundedOutput {
        close_all();
        try {
            child.terminate(kGrace);
        } catch (const Error&) {
        }
        throw error;
    };
    std::optional<platform::ChildExit> exit;
    char buffer[65536];
    while (true) {
        if (!exit) exit = child.try_wait();
        // An exit alone does not end the loop: output written just before it may still be waiting
        // in the pipes.
        if (exit && !streams[0].open() && !streams[1].open()) break;
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline) return fail(Error(tr(kTimeLimit)));
        // The cast truncates, so 0.4 ms left would give 0 and a busy loop; adding 1 makes it wait
        // 1 ms.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        // The exit is looked at again after a short wait once the pipes are closed.
        const bool pipes_open = streams[0].open() || streams[1].open();
        int wait_ms = static_cast<int>(std::min<long long>(left, pipes_open ? 50 : 5));
        pollfd fds[2];
        nfds_t n = 0;
        Stream* which[2];
        for (auto& s : streams)
            if (s.open()) {
                fds[n] = {s.fd, POLLIN, 0};
                // Closed streams are skipped, so fds[0] may belong to stderr; which[] maps each
                // slot back to its stream.
                which[n++] = &s;
            }
        const int r = n ? ::poll(fds, n, wait_ms) : (::usleep(static_cast<useconds_t>(wait_ms) * 1000), 0);
        if (r < 0 && errno != EINTR) return fail(os_error(errno));
        for (nfds_t i = 0; r > 0 && i < n; ++i) {
            // A closed write end may report POLLHUP without POLLIN, and only the read that returns
            // 0 closes the stream.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Stream& s = *which[i];
            const ssize_t got = ::read(s.fd, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return fail(os_error(errno));
            }
            if (got == 0) {
                ::close(s.fd);
                s.fd = -1;
                continue;
            }
            s.bytes.append(buffer, static_cast<std::size_t>(got));
            // With a limit of 100, 100 bytes pass and 101 fail.
            if (s.bytes.size() > output_limit) return fail(Error(tr(kOutputLimit)));
        }
    }
    return {std::move(streams[0].bytes), std::move(streams[1].bytes), exit->status()};
}

}  // namespace korvale::bounded_process
