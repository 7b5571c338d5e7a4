/*
 * Drains a daemon's standard error until it ends and keeps what helps to explain a failure.
 * read_daemon_output cuts the bytes into lines for take_line, which files them in the DaemonOutput
 * shared with the supervisor. The finished flag is set last, so whoever sees it finds the records
 * complete.
 */
#include <unistd.h>

#include <cerrno>

#include "base/text.hpp"
#include "hamlib_daemons/daemon_programs.hpp"
#include "hamlib_daemons/supervisor.hpp"

namespace korvale::hamlib_daemons {
namespace {

constexpr std::size_t kReadLimit = 8192;
constexpr std::size_t kKeptCharacters = 200;
constexpr std::size_t kKeptLines = 3;

void take_line(std::string_view line, const std::string& device, DaemonOutput& output) {
    // Each store has its own try, so a slot that cannot be used loses only its own record.
    if (auto message = classify_port_open_error(line, device)) try {
            output.last_port_error.with([&](auto& slot) { slot = std::move(message); });
        } catch (const Error&) {
        }
    const std::string_view t = text::trim(line);
    if (t.empty()) return;
    try {
        output.recent_lines.with([&](std::deque<std::string>& lines) {
            lines.emplace_back(text::first_characters(t, kKeptCharacters));
            if (lines.size() > kKeptLines) lines.pop_front();
        });
    } catch (const Error&) {
    }
}

}  // namespace

void read_daemon_output(int fd, std::string device, DaemonOutput& output) {
    std::string pending;
    char buffer[kReadLimit];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t lf;
        bool bad = false;
        // Cuts at 8192 bytes even without a line feed, so pending cannot grow without bound.
        while ((lf = pending.find('\n')) != std::string::npos || pending.size() >= kReadLimit) {
            const std::size_t cut = lf != std::string::npos ? std::min(lf + 1, kReadLimit) : kReadLimit;
            const std::string line = pending.substr(0, cut);
            pending.erase(0, cut);
            if (!text::is_valid_utf8(line)) {
                bad = true;
                break;
            }
            take_line(line, device, output);
        }
        // Invalid UTF-8 ends the reading for good; the bytes after the bad line are still tried
        // below.
        if (bad) break;
    }
    if (!pending.empty() && text::is_valid_utf8(pending)) take_line(pending, device, output);
    ::close(fd);
    output.finished.store(true);
}

}  // namespace korvale::hamlib_daemons
