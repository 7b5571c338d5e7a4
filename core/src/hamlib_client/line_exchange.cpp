/*
 * Opens TCP connections to the two Hamlib daemons and exchanges lines with them under time and
 * size limits. A connection holds two descriptors of one socket: one for sending, the other owned
 * by the reader with its buffer, deadline and budget. Each command needs start_command first, then
 * write_all, then read_line for every reply line. System errors get a mark for timeout or closure
 * at the lowest level, and later layers replace the text by that mark while keeping it, because
 * the retry in on_fresh_connection depends on it.
 */
#include "hamlib_client/line_exchange.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/text.hpp"
#include "hamlib_client/messages.hpp"

namespace korvale::hamlib_client {

const ErrorMark kTimedOut{"timed out"};
const ErrorMark kConnectionClosed{"connection closed"};
const ErrorMark kInvalidData{"invalid data"};

namespace {

// Atomic because it may be changed while another thread connects. A reader copies the value when
// it is built, so a change affects later connections only; connecting itself uses kCommandTime.
std::atomic<std::chrono::milliseconds::rep> command_time{kCommandTime.count()};

// On a blocking socket an expired SO_RCVTIMEO or SO_SNDTIMEO is reported as EAGAIN, so here it
// means a timeout. Other codes stay unmarked and are not retried.
Error io_error(int code) {
    Error os = os_error(code);
    switch (code) {
        case EAGAIN:
        case ETIMEDOUT: return Error(os.message(), kTimedOut);
        case ECONNRESET:
        case ECONNABORTED:
        case EPIPE: return Error(os.message(), kConnectionClosed);
        default: return os;
    }
}

timeval timeval_of(std::chrono::microseconds d) {
    // A zero timeval would switch the timeout off and wait forever, so anything at or below zero
    // becomes 1 µs. 1,500,000 µs gives 1 s and 500,000 µs.
    if (d.count() <= 0) d = std::chrono::microseconds(1);
    return {static_cast<time_t>(d.count() / 1'000'000), static_cast<suseconds_t>(d.count() % 1'000'000)};
}

void set_timeout(int fd, int option, std::chrono::microseconds d) {
    const timeval tv = timeval_of(d);
    if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0) throw io_error(errno);
}

// Connects to the first address only, as the operator's host names it.
int connect_first(std::string_view host_in, std::uint16_t port, const Message& refused) {
    const std::string host(text::trim(host_in));
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // For EAI_SYSTEM the real cause is in errno; gai_strerror would give only a general text.
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
        throw Error(rc == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(rc));
    if (!found) throw Error("no address");
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> hold(found, &::freeaddrinfo);
    auto no_connection = [&] { return Error(format(refused, host, port)); };
    // Non-blocking during the connect only, so that poll can bound the wait instead of the much
    // longer system timeout.
    const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
    if (fd < 0) throw no_connection();
    int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        rc = ::poll(&p, 1, static_cast<int>(kCommandTime.count()));
        int err = 0;
        socklen_t len = sizeof err;
        // A ready descriptor only means the attempt is over. SO_ERROR tells whether it succeeded,
        // as a refused connection is also reported as ready.
        if (rc == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
            rc = 0;
        else
            rc = -1;
    }
    if (rc != 0) {
        ::close(fd);
        throw no_connection();
    }
    try {
        const int flags = ::fcntl(fd, F_GETFL);
        // Blocking mode must be restored: otherwise recv would return EAGAIN at once when no data
        // is waiting, and io_error would call that a timeout.
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw io_error(errno);
        set_timeout(fd, SO_RCVTIMEO, kCommandTime);
        set_timeout(fd, SO_SNDTIMEO, kCommandTime);
        const int one = 1;
        // Commands are short, so they are sent at once rather than held back to be joined with
        // later data.
        if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) throw io_error(errno);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

HamlibConnection connect_daemon(std::string_view host, std::uint16_t port, const Message& refused) {
    const int fd = connect_first(host, port, refused);
    // The reader and the connection each close their own descriptor, so the reader gets a
    // duplicate. Both refer to the same socket and share its options, including the timeouts.
    const int second = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (second < 0) {
        // Saved first because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        throw io_error(e);
    }
    return HamlibConnection(fd, HamlibReader(second, hamlib_command_time()));
}

}  // namespace

std::chrono::milliseconds hamlib_command_time() { return std::chrono::milliseconds(command_time.load()); }
void set_hamlib_command_time(std::chrono::milliseconds time) { command_time.store(time.count()); }

HamlibReader::HamlibReader(int socket, std::chrono::milliseconds per_command)
    : socket_(socket), deadline_(std::chrono::steady_clock::now() + per_command), per_command_(per_command) {}

// Takes over the descriptor and leaves -1 behind, so only one of the two closes it. Bytes received
// but not yet read move along with their position.
HamlibReader::HamlibReader(HamlibReader&& other) noexcept
    : position_(other.position_),
      filled_(other.filled_),
      socket_(std::exchange(other.socket_, -1)),
      deadline_(other.deadline_),
      per_command_(other.per_command_),
      budget_(other.budget_),
      answered_(other.answered_),
      in_step_(other.in_step_) {
    std::memcpy(buffer_, other.buffer_, filled_);
}

HamlibReader::~HamlibReader() {
    if (socket_ >= 0) ::close(socket_);
}

void HamlibReader::start_command() {
    if (!in_step_) throw Error("Hamlib connection out of step: an earlier reply is still owed");
    deadline_ = std::chrono::steady_clock::now() + per_command_;
    budget_ = kReplyBudget;
}

// Takes a line from the buffer and calls recv only when the buffer is used up. If one recv brings
// "14074000\nUSB\n", the first call returns 9 and the next returns 4 without touching the socket.
std::size_t HamlibReader::read_line(std::string& out) {
    std::string line;
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        // Checked on every round, before buffered bytes are used, so a daemon sending a few bytes
        // at a time cannot stretch the deadline.
        if (now >= deadline_) {
            in_step_ = false;
            throw Error("Hamlib reply deadline exceeded", kTimedOut);
        }
        if (position_ >= filled_) {
            // Each recv may wait only for the time left, not for the full command time again.
            set_timeout(socket_, SO_RCVTIMEO, std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - now));
            ssize_t got;
            do got = ::recv(socket_, buffer_, sizeof buffer_, 0);
            while (got < 0 && errno == EINTR);
            if (got < 0) {
                Error e = io_error(errno);
                if (e.carries(kTimedOut)) in_step_ = false;
                throw e;
            }
            if (got > 0) answered_ = true;
            position_ = 0;
            filled_ = static_cast<std::size_t>(got);
            if (got == 0) break;
        }
        const char* begin = buffer_ + position_;
        const char* end = buffer_ + filled_;
        const char* lf = std::find(begin, end, '\n');
        const bool complete = lf != end;
        const std::size_t chunk = static_cast<std::size_t>((complete ? lf + 1 : end) - begin);
        // The budget is shared by all lines of a command, while the line limit applies to this
        // one. Nothing is appended when either would be passed.
        if (chunk > budget_ || line.size() + chunk > kLineLimit)
            throw Error("Hamlib reply exceeds size limits", kInvalidData);
        line.append(begin, chunk);
        budget_ -= chunk;
        position_ += chunk;
        if (complete) break;
    }
    // Validated only once the line is whole, since a multi-byte character may be split between two
    // receives.
    if (auto bad = text::validate_utf8(line)) throw Error(text::utf8_error_text(*bad), kInvalidData);
    out += line;
    return line.size();
}

HamlibConnection::HamlibConnection(int stream, HamlibReader reader) noexcept
    : stream_(stream), reader_(std::move(reader)) {}

HamlibConnection::HamlibConnection(HamlibConnection&& other) noexcept
    : stream_(std::exchange(other.stream_, -1)), reader_(std::move(other.reader_)) {}

HamlibConnection::~HamlibConnection() {
    if (stream_ >= 0) ::close(stream_);
}

void HamlibConnection::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(stream_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw io_error(errno);
        }
        // send may accept only part of the bytes; the rest goes out on the next round.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

HamlibConnection connect_rigctld(std::string_view host, std::uint16_t port) {
    return connect_daemon(host, port, msg::kNoRigctld);
}
HamlibConnection connect_rotctld(std::string_view host, std::uint16_t port) {
    return connect_daemon(host, port, msg::kNoRotctld);
}

void start_hamlib_command(HamlibConnection& connection) { connection.reader().start_command(); }

std::size_t read_hamlib_line(HamlibReader& reader, std::string& out) { return reader.read_line(out); }

// "RPRT -1" throws with the code "-1". Even "RPRT 0" throws, because the callers expect a value in
// its place.
std::string rprt_line_error(std::string_view line) {
    const std::string_view t = text::trim(line);
    if (t.size() >= 5 && t.starts_with("RPRT ")) throw Error(format(msg::kRigGetFailed, t.substr(5)));
    return std::string(t);
}

std::string read_rigctld_line(HamlibConnection& connection) {
    std::string line;
    std::size_t n;
    try {
        n = read_hamlib_line(connection.reader(), line);
    } catch (const Error& e) {
        throw hamlib_io_error_message(Daemon::rigctld, e);
    }
    if (n == 0) throw daemon_closed(Daemon::rigctld);
    return rprt_line_error(line);
}

// The mark survives the change of text, so an error passed through here twice comes out the same.
// Failures with neither mark are returned unchanged.
Error hamlib_io_error_message(Daemon daemon, const Error& io) {
    if (io.carries(kConnectionClosed)) return daemon_closed(daemon);
    if (io.carries(kTimedOut))
        return Error(tr(daemon == Daemon::rigctld ? msg::kRadioSilent : msg::kRotatorSilent), kTimedOut);
    return io;
}

Error daemon_closed(Daemon daemon) {
    return Error(tr(daemon == Daemon::rigctld ? msg::kRigctldClosed : msg::kRotctldClosed), kConnectionClosed);
}

}  // namespace korvale::hamlib_client
