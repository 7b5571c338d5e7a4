#pragma once
// Hamlib's own daemons with their dummy models (-m 1) on a free loopback
// port, started by a test and stopped with it; and a scripted line server
// for the replies a real daemon never gives.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/process.hpp"
#include "support/eventually.hpp"

namespace korvale::testing_support {

// A port the kernel just handed out and took back.
inline std::uint16_t free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A connection to 127.0.0.1:port, or -1 when nothing takes it.
inline int connect_loopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool port_answers(std::uint16_t port) {
    const int fd = connect_loopback(port);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

inline bool process_alive(pid_t pid) {
    // A zombie still has a /proc entry; its state letter tells.
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return false;
    char buffer[512] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    const std::string stat(buffer, n);
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The sockets that process pid holds, as its descriptors name them.
inline std::vector<std::string> sockets_of(pid_t pid) {
    std::vector<std::string> held;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code link_ec;
        auto target = std::filesystem::read_symlink(fd.path(), link_ec).string();
        if (!link_ec && target.starts_with("socket:[")) held.push_back(std::move(target));
    }
    return held;
}

// The sockets of the TCP table on 127.0.0.1:port in the state, by the
// local end (listening) or by the remote one (dialling).
inline std::vector<std::string> tcp_sockets(std::uint16_t port, std::string_view state, bool by_local) {
    std::ifstream table("/proc/net/tcp");
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", static_cast<unsigned>(port));
    std::vector<std::string> inodes;
    std::string line;
    std::getline(table, line);  // heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, at, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> at >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if ((by_local ? local : remote) == wanted && at == state) inodes.push_back("socket:[" + inode + "]");
    }
    return inodes;
}

// Whether process pid itself holds the socket listening on 127.0.0.1:port.
// A port that merely answers may be another test's daemon, started at the
// same moment on the same free port, and gone when that test ends.
inline bool listens_on(pid_t pid, std::uint16_t port) {
    const auto listening = tcp_sockets(port, "0A", true);
    if (listening.empty()) return false;
    return std::ranges::any_of(sockets_of(pid), [&](const std::string& s) {
        return std::find(listening.begin(), listening.end(), s) != listening.end();
    });
}

// Connections of this process to 127.0.0.1:port that are open on the
// dialling side; one that was closed has left the established state at
// once. Another test's process may dial a daemon that took the same port
// once this one's was stopped: its connections are not this one's.
inline int open_connections_to(std::uint16_t port) {
    const auto open = tcp_sockets(port, "01", false);
    if (open.empty()) return 0;
    return static_cast<int>(std::ranges::count_if(sockets_of(getpid()), [&](const std::string& s) {
        return std::find(open.begin(), open.end(), s) != open.end();
    }));
}

// The TCP ports of the running processes of program (rigctld or rotctld)
// that were started with --port=, as the program's own daemons are.
inline std::vector<std::uint16_t> daemon_ports(std::string_view program) {
    std::vector<std::uint16_t> ports;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        std::vector<std::string> args;
        for (std::string arg; std::getline(file, arg, '\0');) args.push_back(arg);
        if (args.empty() || std::filesystem::path(args[0]).filename() != program ||
            !process_alive(static_cast<pid_t>(std::stol(pid))))
            continue;
        for (const auto& a : args)
            if (a.starts_with("--port=")) ports.push_back(static_cast<std::uint16_t>(std::stoul(a.substr(7))));
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

// rigctld or rotctld -m 1 listening on 127.0.0.1 at a free port, with the
// options given (such as -o, or -C min_az=0,max_az=180). With keep_log, what
// it writes to its standard error is kept for the test to read (with
// -vvvvv: each connection taken and closed, and each command read).
class HamlibDaemon {
public:
    explicit HamlibDaemon(const std::string& program, const std::vector<std::string>& options = {},
                          bool keep_log = false) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = free_loopback_port();
            std::vector<std::string> args = {"-m", "1", "-T", "127.0.0.1", "-t", std::to_string(port_)};
            args.insert(args.end(), options.begin(), options.end());
            child_.emplace(platform::Child::spawn({.program = program, .args = args, .pipe_stderr = keep_log}));
            if (keep_log) start_log(child_->take_stderr());
            // Another test's daemon may take the same port first: ours then
            // fails to bind and exits, while the port answers all the same.
            if (eventually([&] { return listens_on(child_->pid(), port_) || child_->try_wait().has_value(); }) &&
                !child_->try_wait() && port_answers(port_))
                return;
            stop();
        }
        throw std::runtime_error("cannot start " + program);
    }
    HamlibDaemon(const HamlibDaemon&) = delete;
    HamlibDaemon& operator=(const HamlibDaemon&) = delete;
    ~HamlibDaemon() { stop(); }
    std::uint16_t port() const { return port_; }
    pid_t pid() const { return child_->pid(); }
    // What the daemon has written to its standard error so far.
    std::string log() const {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

private:
    void start_log(int fd) {
        {
            std::lock_guard lock(log_mutex_);
            log_.clear();
        }
        reader_ = std::thread([this, fd] {
            char buffer[4096];
            for (;;) {
                const auto n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                std::lock_guard lock(log_mutex_);
                log_.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(fd);
        });
    }
    // The daemon goes first, so the reader sees its output end.
    void stop() {
        child_.reset();
        if (reader_.joinable()) reader_.join();
    }

    std::uint16_t port_ = 0;
    std::optional<platform::Child> child_;
    mutable std::mutex log_mutex_;
    std::string log_;
    std::thread reader_;
};

// Listens on 127.0.0.1 at a port the kernel picks and runs serve(listener)
// on a thread of its own, until the listener is shut down as it goes.
class LoopbackServer {
public:
    explicit LoopbackServer(std::function<void(int)> serve) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, serve = std::move(serve)] { serve(listener_); });
    }
    ~LoopbackServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// A daemon of lines on loopback: every connection is served on a thread of
// its own, and each line it sends (without the line feed) goes to answer(),
// with a number that tells the connection. Its text is sent back, an empty
// text sends nothing, and none closes the connection; a text that ends in
// kThenClose is sent without it, and then the connection is closed.
// answer() may block; the owner wakes it before the server goes.
class LineServer {
public:
    using Answer = std::function<std::optional<std::string>(int connection, const std::string& line)>;
    static constexpr char kThenClose = '\0';
    explicit LineServer(Answer answer)
        : server_([this, answer = std::move(answer)](int listener) {
              std::list<std::thread> threads;
              for (;;) {
                  const int fd = ::accept(listener, nullptr, nullptr);
                  if (fd < 0) break;
                  std::lock_guard lock(mutex_);
                  fds_.push_back(fd);
                  threads.emplace_back([fd, &answer] { serve(fd, answer); });
              }
              {
                  std::lock_guard lock(mutex_);
                  for (const int fd : fds_) ::shutdown(fd, SHUT_RDWR);
              }
              for (auto& t : threads) t.join();
              for (const int fd : fds_) ::close(fd);
          }) {}
    std::uint16_t port() const { return server_.port(); }

private:
    static void serve(int fd, const Answer& answer) {
        std::string pending;
        char buf[256];
        for (;;) {
            const auto at = pending.find('\n');
            if (at == std::string::npos) {
                const auto n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) return;
                pending.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            const std::string line = pending.substr(0, at);
            pending.erase(0, at + 1);
            auto reply = answer(fd, line);
            if (!reply) {
                ::shutdown(fd, SHUT_RDWR);
                return;
            }
            const bool close = !reply->empty() && reply->back() == kThenClose;
            if (close) reply->pop_back();
            if (!reply->empty()) ::send(fd, reply->data(), reply->size(), MSG_NOSIGNAL);
            if (close) {
                ::shutdown(fd, SHUT_RDWR);
                return;
            }
        }
    }

    std::mutex mutex_;
    std::vector<int> fds_;
    LoopbackServer server_;  // last, so its thread ends first
};

// Accepts one connection and sends the chunks in order, a short pause
// between them; then keeps the connection open until `hold` has passed.
class ScriptedServer {
public:
    ScriptedServer(std::vector<std::string> chunks, std::chrono::milliseconds hold = std::chrono::milliseconds(0))
        : server_([chunks = std::move(chunks), hold](int listener) {
              const int fd = ::accept(listener, nullptr, nullptr);
              if (fd < 0) return;
              for (const auto& c : chunks) {
                  ::send(fd, c.data(), c.size(), MSG_NOSIGNAL);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
              std::this_thread::sleep_for(hold);
              ::close(fd);
          }) {}
    std::uint16_t port() const { return server_.port(); }

private:
    LoopbackServer server_;
};

// Takes connections one after another. Each of the first ones waits for a
// command, sends its bytes and resets the connection, as the daemons now
// and then do (or, when graceful, closes it as they do at other times); the
// next one is answered with reply and held until the client closes it.
class DroppingServer {
public:
    DroppingServer(std::vector<std::string> before_reset, std::string reply, bool graceful = false)
        : server_([this, before_reset = std::move(before_reset), reply = std::move(reply), graceful](int listener) {
              for (std::size_t i = 0; i <= before_reset.size(); ++i) {
                  const int fd = ::accept(listener, nullptr, nullptr);
                  if (fd < 0) return;
                  ++accepted_;
                  char command[256];
                  ::recv(fd, command, sizeof command, 0);
                  if (i == before_reset.size()) {
                      ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                      while (::recv(fd, command, sizeof command, 0) > 0) {
                      }
                  } else {
                      ::send(fd, before_reset[i].data(), before_reset[i].size(), MSG_NOSIGNAL);
                      const linger abort{1, 0};
                      if (!graceful) ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                  }
                  ::close(fd);
              }
          }) {}
    std::uint16_t port() const { return server_.port(); }
    int accepted() const { return accepted_.load(); }

private:
    std::atomic<int> accepted_{0};
    LoopbackServer server_;  // last, so its thread ends before the count goes
};

}  // namespace korvale::testing_support
