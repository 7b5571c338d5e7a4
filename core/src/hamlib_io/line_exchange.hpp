#pragma once
// The line protocol under both Hamlib clients: a command is an ASCII line
// ended by LF, a reply one or more lines. Every read runs under a
// per-command deadline and byte budget, so a daemon that stops answering
// costs at most two seconds per command.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace korvale::hamlib_io {

enum class Daemon { rigctld, rotctld };

// The kinds of input/output failure that hamlib_io_error_message tells apart.
extern const ErrorMark kTimedOut;
extern const ErrorMark kConnectionClosed;
extern const ErrorMark kInvalidData;

inline constexpr std::size_t kLineLimit = 8192;
inline constexpr std::size_t kReplyBudget = 262'144;
inline constexpr std::chrono::milliseconds kCommandTime{2000};

class HamlibReader {
public:
    HamlibReader(int socket, std::chrono::milliseconds per_command);
    HamlibReader(HamlibReader&& other) noexcept;
    HamlibReader& operator=(HamlibReader&&) = delete;
    HamlibReader(const HamlibReader&) = delete;
    ~HamlibReader();
    // A new deadline (now + the per-command time) and a full budget.
    void start_command();
    // Appends one line (LF included) to out and returns its length; 0 at the
    // end of the stream. A partial last line without LF counts as a line.
    std::size_t read_line(std::string& out);

private:
    char buffer_[kLineLimit];
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    int socket_;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::milliseconds per_command_;
    std::size_t budget_ = kReplyBudget;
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
// The operator's message for an input/output failure of either daemon.
Error hamlib_io_error_message(Daemon daemon, const Error& io);

}  // namespace korvale::hamlib_io
