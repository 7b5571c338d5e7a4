#pragma once
// A TCP proxy on 127.0.0.1 in front of another address that carries each
// direction at a set rate, as a slow link would. With a fake clock it never
// waits: it moves the clock on by the time the bytes would have taken, so
// a link of minutes costs a test no more than its bytes. Its own buffers are
// small, so what a writer has handed on is near what the far side has
// taken.
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/monotonic.hpp"
#include "network/tcp.hpp"

namespace korvale::testing_support {

class ThrottledProxy {
public:
    // `rate` in bytes a second, in each direction.
    ThrottledProxy(std::string target, std::size_t rate, FakeMonotonicClock* clock = nullptr)
        : target_(std::move(target)), rate_(rate), clock_(clock), listener_(network::listen_tcp("127.0.0.1:0")) {
        small_buffers(listener_.fd());
        accepting_ = std::thread([this] { accept_loop(); });
    }
    ~ThrottledProxy() {
        stopped_ = true;
        accepting_.join();
        {
            std::lock_guard lock(mutex_);
            for (const auto& link : links_) link->cut();
        }
        for (std::thread& pump : pumps_) pump.join();
    }
    ThrottledProxy(const ThrottledProxy&) = delete;
    ThrottledProxy& operator=(const ThrottledProxy&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(network::local_port(listener_)); }
    // Bytes carried so far, both directions.
    std::size_t carried() const { return carried_.load(); }

private:
    struct Link {
        network::Socket near, far;
        void cut() const {
            ::shutdown(near.fd(), SHUT_RDWR);
            ::shutdown(far.fd(), SHUT_RDWR);
        }
    };

    static void small_buffers(int fd) {
        const int size = 32 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }

    void accept_loop() {
        while (!stopped_) {
            std::optional<network::Socket> caller;
            try {
                caller = network::accept_tcp(listener_, std::chrono::milliseconds(50));
            } catch (const Error&) {
                return;
            }
            if (!caller) continue;
            auto link = std::make_shared<Link>();
            link->near = std::move(*caller);
            try {
                link->far = network::connect_tcp(target_);
            } catch (const Error&) {
                continue;  // the caller sees its connection end
            }
            small_buffers(link->near.fd());
            small_buffers(link->far.fd());
            std::lock_guard lock(mutex_);
            links_.push_back(link);
            pumps_.emplace_back([this, link] { pump(link->near.fd(), link->far.fd(), *link); });
            pumps_.emplace_back([this, link] { pump(link->far.fd(), link->near.fd(), *link); });
        }
    }

    // Carries one direction in slices of a fiftieth of a second's bytes.
    void pump(int from, int to, const Link& link) {
        const std::size_t slice = std::max<std::size_t>(1, rate_ / 50);
        std::vector<std::uint8_t> buffer(slice);
        auto due = std::chrono::steady_clock::now();
        for (;;) {
            const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            const auto spent = std::chrono::nanoseconds(static_cast<std::int64_t>(n) * 1'000'000'000 /
                                                        static_cast<std::int64_t>(rate_));
            if (clock_) {
                clock_->advance_ns(spent.count());
            } else {
                due = std::max(due, std::chrono::steady_clock::now() - std::chrono::milliseconds(100)) + spent;
                std::this_thread::sleep_until(due);
            }
            std::size_t sent = 0;
            while (sent < static_cast<std::size_t>(n)) {
                const ssize_t m = ::send(to, buffer.data() + sent, static_cast<std::size_t>(n) - sent, MSG_NOSIGNAL);
                if (m <= 0) {
                    link.cut();
                    return;
                }
                sent += static_cast<std::size_t>(m);
            }
            carried_ += static_cast<std::size_t>(n);
        }
        ::shutdown(to, SHUT_WR);
    }

    std::string target_;
    std::size_t rate_;
    FakeMonotonicClock* clock_;
    network::Socket listener_;
    std::atomic<bool> stopped_{false};
    std::atomic<std::size_t> carried_{0};
    std::mutex mutex_;
    std::vector<std::shared_ptr<Link>> links_;
    std::vector<std::thread> pumps_;
    std::thread accepting_;  // last: starts once the rest is built
};

}  // namespace korvale::testing_support
