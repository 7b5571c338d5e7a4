#pragma once
// The line protocol under both Hamlib clients: a command is an ASCII line
// ended by LF, a reply one or more lines. Every read runs under a
// per-command deadline and byte budget, so a daemon that stops answering
// costs at most two seconds per command.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/error.hpp"

namespace korvale::hamlib_client {

enum class Daemon { rigctld, rotctld };

// The kinds of input/output failure that hamlib_io_error_message tells apart.
extern const ErrorMark kTimedOut;
extern const ErrorMark kConnectionClosed;
extern const ErrorMark kInvalidData;

inline constexpr std::size_t kLineLimit = 8192;
inline constexpr std::size_t kReplyBudget = 262'144;
inline constexpr std::chrono::milliseconds kCommandTime{2000};
// The time each command of a new connection is given for its reply:
// kCommandTime, unless a test holds replies just past a shorter one.
std::chrono::milliseconds hamlib_command_time();
void set_hamlib_command_time(std::chrono::milliseconds time);

// What became of a command that did not fail: carried out, or sent and not
// answered in time. A command the daemon took may still be carried out
// however late its answer, so it is told as sent and not yet confirmed, in
// the operator's words. A refusal, or a command that could not be sent, is
// an error instead.
struct Sent {
    std::optional<std::string> unconfirmed;
    bool confirmed() const noexcept { return !unconfirmed; }
};

class HamlibReader {
public:
    HamlibReader(int socket, std::chrono::milliseconds per_command);
    HamlibReader(HamlibReader&& other) noexcept;
    HamlibReader& operator=(HamlibReader&&) = delete;
    HamlibReader(const HamlibReader&) = delete;
    ~HamlibReader();
    // A new deadline (now + the per-command time) and a full budget. A
    // connection out of step takes no further command.
    void start_command();
    // Appends one line (LF included) to out and returns its length; 0 at the
    // end of the stream. A partial last line without LF counts as a line.
    std::size_t read_line(std::string& out);
    // Whether any byte has come from the daemon on this connection.
    bool answered() const noexcept { return answered_; }
    // False once a reply was given up on: whatever the daemon still sends
    // belongs to it and would be read as the next command's answer.
    bool in_step() const noexcept { return in_step_; }

private:
    char buffer_[kLineLimit];
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    int socket_;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::milliseconds per_command_;
    std::size_t budget_ = kReplyBudget;
    bool answered_ = false;
    bool in_step_ = true;
};

class HamlibConnection {
public:
    HamlibConnection(int stream, HamlibReader reader) noexcept;
    HamlibConnection(HamlibConnection&& other) noexcept;
    HamlibConnection& operator=(HamlibConnection&&) = delete;
    HamlibConnection(const HamlibConnection&) = delete;
    ~HamlibConnection();
    HamlibReader& reader() noexcept { return reader_; }
    // The whole text or an error carrying the failure's kind.
    void write_all(std::string_view bytes);

private:
    int stream_;
    HamlibReader reader_;
};

HamlibConnection connect_rigctld(std::string_view host, std::uint16_t port);
HamlibConnection connect_rotctld(std::string_view host, std::uint16_t port);

void start_hamlib_command(HamlibConnection& connection);
std::size_t read_hamlib_line(HamlibReader& reader, std::string& out);
// One line of a rigctld "get" reply, trimmed; an RPRT line is an error.
std::string read_rigctld_line(HamlibConnection& connection);
std::string rprt_line_error(std::string_view line);
// The operator's message for an input/output failure of either daemon; a
// daemon that did not answer in time still carries kTimedOut.
Error hamlib_io_error_message(Daemon daemon, const Error& io);
// "rigctld closed the connection." or rotctld's, carrying kConnectionClosed.
Error daemon_closed(Daemon daemon);

// Runs exchange(connection) on a new connection to the daemon. Both daemons
// now and then drop a connection whose first command reaches them while they
// are still taking it on, without running the command; a connection dropped
// before any reply is opened again, up to twice. Reopened at once, the next
// one is dropped as often, so each retry waits first, 100 ms and then 200:
// on a busy machine a daemon can take that long to take a connection on.
template <class F>
auto on_fresh_connection(Daemon daemon, std::string_view host, std::uint16_t port, F&& exchange) {
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        HamlibConnection c = daemon == Daemon::rigctld ? connect_rigctld(host, port) : connect_rotctld(host, port);
        try {
            return exchange(c);
        } catch (const Error& e) {
            if (attempt == kAttempts || c.reader().answered() || !e.carries(kConnectionClosed)) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
    }
}

}  // namespace korvale::hamlib_client
