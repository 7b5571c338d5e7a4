#pragma once
// Hamlib's own daemons with their dummy models (-m 1) on a free loopback
// port, started by a test and stopped with it; and a scripted line server
// for the replies a real daemon never gives.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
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

inline bool port_answers(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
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

// rigctld or rotctld -m 1 listening on 127.0.0.1 at a free port.
class HamlibDaemon {
public:
    explicit HamlibDaemon(const std::string& program) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = free_loopback_port();
            child_.emplace(platform::Child::spawn(
                {.program = program, .args = {"-m", "1", "-T", "127.0.0.1", "-t", std::to_string(port_)}}));
            // Another test's daemon may hold the same port: ours then fails to
            // bind and exits at once, while the port still answers.
            if (eventually([&] { return port_answers(port_) || child_->try_wait().has_value(); }) &&
                !child_->try_wait()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                if (!child_->try_wait()) return;
            }
            child_.reset();
        }
        throw std::runtime_error("cannot start " + program);
    }
    std::uint16_t port() const { return port_; }
    pid_t pid() const { return child_->pid(); }

private:
    std::uint16_t port_ = 0;
    std::optional<platform::Child> child_;
};

// Accepts one connection and sends the chunks in order, a short pause
// between them; then keeps the connection open until `hold` has passed.
class ScriptedServer {
public:
    ScriptedServer(std::vector<std::string> chunks, std::chrono::milliseconds hold = std::chrono::milliseconds(0)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, chunks = std::move(chunks), hold] {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            for (const auto& c : chunks) {
                ::send(fd, c.data(), c.size(), MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::this_thread::sleep_for(hold);
            ::close(fd);
        });
    }
    ~ScriptedServer() {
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

}  // namespace korvale::testing_support
