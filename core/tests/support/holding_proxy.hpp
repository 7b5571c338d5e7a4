#pragma once
// A slow radio or rotator in front of Hamlib's own daemon: a proxy on
// loopback that passes every line on at once and holds back the daemon's
// answer to the commands it is told of, as a slow controller's answer
// comes; the daemon itself has carried the command out meanwhile.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hamlib_client/line_exchange.hpp"
#include "support/hamlib_daemon.hpp"

namespace korvale::testing_support {

class HoldingProxy {
public:
    using Clock = std::chrono::steady_clock;

    // held: the beginnings of the commands whose answers wait `hold` from
    // the moment the command went on to the daemon.
    HoldingProxy(std::uint16_t daemon_port, std::vector<std::string> held, std::chrono::milliseconds hold)
        : daemon_port_(daemon_port),
          held_(std::move(held)),
          hold_(hold),
          server_([this](int listener) { serve(listener); }) {}
    HoldingProxy(const HoldingProxy&) = delete;
    HoldingProxy& operator=(const HoldingProxy&) = delete;
    ~HoldingProxy() {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->closing = true;
        }
        shared_->wake.notify_all();
    }
    std::uint16_t port() const { return server_.port(); }
    // How many answers were held back so far.
    int held() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->answers_held;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        bool closing = false;
        int answers_held = 0;
    };
    // One client's connection and its daemon connection.
    struct Pair {
        int client = -1;
        int daemon = -1;
        std::optional<Clock::time_point> hold_until;  // of the answer under way
    };

    bool is_held(const std::string& line) const {
        return std::any_of(held_.begin(), held_.end(), [&](const std::string& p) { return line.starts_with(p); });
    }

    // Client to daemon, line by line; a held command starts its answer's
    // hold before it goes on.
    void upward(Pair& pair) {
        std::string pending;
        char buf[512];
        for (;;) {
            const auto n = ::recv(pair.client, buf, sizeof buf, 0);
            if (n <= 0) break;
            pending.append(buf, static_cast<std::size_t>(n));
            for (auto at = pending.find('\n'); at != std::string::npos; at = pending.find('\n')) {
                const std::string line = pending.substr(0, at + 1);
                pending.erase(0, at + 1);
                if (is_held(line)) {
                    std::lock_guard lock(shared_->mutex);
                    pair.hold_until = Clock::now() + hold_;
                    ++shared_->answers_held;
                }
                ::send(pair.daemon, line.data(), line.size(), MSG_NOSIGNAL);
            }
        }
        ::shutdown(pair.daemon, SHUT_WR);
    }

    // Daemon to client; what comes while a hold runs waits for its end.
    void downward(Pair& pair) {
        char buf[8192];
        for (;;) {
            const auto n = ::recv(pair.daemon, buf, sizeof buf, 0);
            if (n <= 0) break;
            {
                std::unique_lock lock(shared_->mutex);
                if (pair.hold_until) {
                    const auto until = *pair.hold_until;
                    shared_->wake.wait_until(lock, until, [&] { return shared_->closing; });
                    pair.hold_until.reset();
                }
                if (shared_->closing) break;
            }
            ::send(pair.client, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
        }
        ::shutdown(pair.client, SHUT_RDWR);
    }

    void serve(int listener) {
        std::list<Pair> pairs;
        std::list<std::thread> threads;
        for (;;) {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) break;
            const int daemon = connect_loopback(daemon_port_);
            if (daemon < 0) {
                ::close(client);
                continue;
            }
            Pair& pair = pairs.emplace_back(Pair{client, daemon, std::nullopt});
            threads.emplace_back([this, &pair] { upward(pair); });
            threads.emplace_back([this, &pair] { downward(pair); });
        }
        {
            std::lock_guard lock(shared_->mutex);
            shared_->closing = true;
        }
        shared_->wake.notify_all();
        for (auto& p : pairs) {
            ::shutdown(p.client, SHUT_RDWR);
            ::shutdown(p.daemon, SHUT_RDWR);
        }
        for (auto& t : threads) t.join();
        for (auto& p : pairs) {
            ::close(p.client);
            ::close(p.daemon);
        }
    }

    std::uint16_t daemon_port_;
    std::vector<std::string> held_;
    std::chrono::milliseconds hold_;
    std::unique_ptr<Shared> shared_ = std::make_unique<Shared>();
    LoopbackServer server_;  // last, so its thread ends first
};

// The clients' time for a reply, shortened for a test that holds answers
// just past it, and given back as the test ends.
class ShortReplyTime {
public:
    explicit ShortReplyTime(std::chrono::milliseconds time) { hamlib_client::set_hamlib_command_time(time); }
    ShortReplyTime(const ShortReplyTime&) = delete;
    ShortReplyTime& operator=(const ShortReplyTime&) = delete;
    ~ShortReplyTime() { hamlib_client::set_hamlib_command_time(hamlib_client::kCommandTime); }
};

}  // namespace korvale::testing_support
