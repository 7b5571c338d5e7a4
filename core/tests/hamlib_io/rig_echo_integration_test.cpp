// A radio whose answers come late: a poll read before one of the program's
// sends took effect, answered after the next send went out, must not bring
// the replaced frequency back.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <list>
#include <mutex>

#include "hamlib_io/rig_worker.hpp"
#include "support/eventually.hpp"
#include "support/hamlib_daemon.hpp"

namespace korvale::hamlib_io {
namespace {

using namespace std::chrono_literals;
using testing_support::eventually;

// A rigctld on loopback that keeps one radio state. A poll takes the state
// when its "f" arrives; while held, its answer waits until release(), as a
// slow radio's would. Settings take effect and are answered at once.
class SlowRigctld {
public:
    explicit SlowRigctld(RigReading state)
        : state_(std::move(state)), server_([this](int listener) {
              for (;;) {
                  const int fd = ::accept(listener, nullptr, nullptr);
                  if (fd < 0) break;
                  std::lock_guard lock(mutex_);
                  fds_.push_back(fd);
                  threads_.emplace_back([this, fd] { serve(fd); });
              }
              {
                  std::lock_guard lock(mutex_);
                  closing_ = true;
                  for (const int fd : fds_) ::shutdown(fd, SHUT_RDWR);
              }
              released_.notify_all();
              for (auto& t : threads_) t.join();
              for (const int fd : fds_) ::close(fd);
          }) {}

    std::uint16_t port() const { return server_.port(); }
    // Holds the answers of later polls, or lets every answer go.
    void hold(bool on) {
        {
            std::lock_guard lock(mutex_);
            holding_ = on;
        }
        released_.notify_all();
    }
    // Lets the answers held so far go; later polls are held again.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_up_to_ = taken_;
        }
        released_.notify_all();
    }
    // Whether a poll that took this frequency waits for release().
    bool holds_poll_of(std::uint64_t hz) {
        std::lock_guard lock(mutex_);
        return waiting_ && *waiting_ == hz;
    }

private:
    void serve(int fd) {
        std::string pending;
        RigReading taken;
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
            std::string reply;
            if (line == "\\dump_caps") {
                reply = "Model name: Slow\nMfg name: Test\nRPRT 0\n";
            } else if (line == "f") {
                std::unique_lock lock(mutex_);
                taken = state_;
                const std::uint64_t ticket = ++taken_;
                if (holding_) {
                    waiting_ = taken.frequency_hz;
                    released_.wait(lock, [&] { return closing_ || !holding_ || released_up_to_ >= ticket; });
                    waiting_.reset();
                }
                reply = std::to_string(taken.frequency_hz) + "\n";
            } else if (line == "m") {
                reply = taken.mode + "\n2400\n";
            } else if (line.starts_with("F ")) {
                std::lock_guard lock(mutex_);
                state_.frequency_hz = std::stoull(line.substr(2));
                reply = "RPRT 0\n";
            } else if (line.starts_with("M ")) {
                std::lock_guard lock(mutex_);
                state_.mode = line.substr(2, line.find(' ', 2) - 2);
                reply = "RPRT 0\n";
            } else {
                reply = "RPRT -11\n";
            }
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
    }

    std::mutex mutex_;
    std::condition_variable released_;
    RigReading state_;
    bool holding_ = false;
    bool closing_ = false;
    std::uint64_t taken_ = 0;
    std::uint64_t released_up_to_ = 0;
    std::optional<std::uint64_t> waiting_;
    std::list<std::thread> threads_;
    std::vector<int> fds_;
    testing_support::LoopbackServer server_;  // last, so its thread ends first
};

TEST(RigEcho, ALateAnswerOfAReplacedSendIsNotFollowed) {
    SlowRigctld radio({"USB", 14'074'000});
    RigSends sends;
    Guarded<rig::Status> status{std::string("rig status unavailable")};
    std::mutex m;
    std::vector<std::uint64_t> followed;
    RigContext context;
    context.follow = [&](const std::optional<RigReading>&, const RigReading& c) {
        std::lock_guard lock(m);
        followed.push_back(c.frequency_hz);
        return true;
    };
    context.sends = &sends;
    context.poll_interval = 50ms;
    auto shown = [&] { return status.with([](rig::Status& s) { return s.frequency_hz; }); };
    auto followed_now = [&] {
        std::lock_guard lock(m);
        return followed;
    };
    WorkerHandle worker = start_rig_poll("127.0.0.1", radio.port(), status, context);
    ASSERT_TRUE(eventually([&] { return shown() == 14'074'000u; }));

    // A poll waits with the state before both sends; the first send goes
    // out meanwhile.
    radio.hold(true);
    ASSERT_TRUE(eventually([&] { return radio.holds_poll_of(14'074'000); }));
    tune_rig("127.0.0.1", radio.port(), 7'030'000, "CW", &sends);
    radio.release();
    // The next poll reads the first send's frequency, and its answer is
    // still on the way when the operator's next pick goes out.
    ASSERT_TRUE(eventually([&] { return radio.holds_poll_of(7'030'000); }));
    tune_rig("127.0.0.1", radio.port(), 3'700'000, "LSB", &sends);
    radio.hold(false);

    ASSERT_TRUE(eventually([&] {
        const auto f = followed_now();
        return shown() == 3'700'000u && !f.empty() && f.back() == 3'700'000u;
    }));
    EXPECT_EQ(followed_now(), (std::vector<std::uint64_t>{14'074'000, 3'700'000}));
    worker.stop();
}

}  // namespace
}  // namespace korvale::hamlib_io
