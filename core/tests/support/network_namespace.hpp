#pragma once
// Tests that broadcast or multicast run in a network namespace of their own:
// the test program's thread moves into a new namespace that holds only the
// loopback interface (up, multicast on) with routes for the limited
// broadcast address and the multicast range, so nothing sent can leave the
// machine. Threads and programs started afterwards inherit it. Where no
// namespace can be made the tests skip and say why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace korvale::testing_support {

// Runs a program (found on PATH) to its end; whether it exited with 0.
inline bool run_program(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A user namespace maps this user to root in it, so that the network
// namespace can be set up without privileges.
inline bool map_own_user(uid_t uid, gid_t gid) {
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream uid_map("/proc/self/uid_map");
    uid_map << "0 " << uid << " 1";
    uid_map.close();
    std::ofstream gid_map("/proc/self/gid_map");
    gid_map << "0 " << gid << " 1";
    gid_map.close();
    return uid_map.good() && gid_map.good();
}

// Nothing once the namespace stands, else why it cannot be made. Made once
// per test program.
inline std::optional<std::string> enter_private_network() {
    static const std::optional<std::string> outcome = []() -> std::optional<std::string> {
        if (unshare(CLONE_NEWNET) != 0) {
            const int first = errno;
            const uid_t uid = getuid();
            const gid_t gid = getgid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
                return std::string("cannot make a network namespace: ") + std::strerror(first) +
                       "; as an unprivileged user: " + std::strerror(errno);
            if (!map_own_user(uid, gid)) return std::string("cannot map the user into its namespace");
        }
        const std::vector<std::vector<std::string>> steps = {
            {"ip", "link", "set", "lo", "up", "multicast", "on"},
            {"ip", "route", "add", "broadcast", "255.255.255.255", "dev", "lo", "table", "local", "src", "127.0.0.1"},
            {"ip", "route", "add", "224.0.0.0/4", "dev", "lo"},
        };
        for (const auto& step : steps) {
            if (!run_program(step)) {
                std::string command;
                for (const auto& part : step) command += (command.empty() ? "" : " ") + part;
                return "cannot set up the test network namespace: " + command + " failed";
            }
        }
        return std::nullopt;
    }();
    return outcome;
}

// A second network namespace, made from the one the calling thread is in:
// a computer of its own, with only its loopback interface (down, no
// multicast flag, as the system makes it) until the test adds more. What
// runs inside() is in it, and so are the sockets and threads it makes.
// Made inside the private namespace above, so it reaches nothing outside.
class NetworkNamespace {
public:
    NetworkNamespace() {
        const int here = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (here < 0 || unshare(CLONE_NEWNET) != 0) {
            failure_ = std::string("cannot make a network namespace: ") + std::strerror(errno);
        } else {
            fd_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
            if (setns(here, CLONE_NEWNET) != 0) std::abort();  // the test would go on in the wrong one
        }
        if (here >= 0) ::close(here);
    }
    ~NetworkNamespace() {
        if (fd_ >= 0) ::close(fd_);
    }
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    // Why it could not be made, if so.
    const std::optional<std::string>& failure() const { return failure_; }

    // Runs f with the calling thread in this namespace, then back.
    template <class F>
    decltype(auto) inside(F&& f) {
        const Entered entered(fd_);
        return std::forward<F>(f)();
    }
    // Runs a program inside; whether it exited with 0.
    bool run(std::vector<std::string> args) {
        return inside([&] { return run_program(std::move(args)); });
    }
    // Names the namespace to `ip ... netns`.
    std::string path() const { return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd_); }

private:
    struct Entered {
        explicit Entered(int to) : back(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
            if (back < 0 || setns(to, CLONE_NEWNET) != 0) std::abort();
        }
        ~Entered() {
            if (setns(back, CLONE_NEWNET) != 0) std::abort();
            ::close(back);
        }
        int back;
    };
    int fd_ = -1;
    std::optional<std::string> failure_;
};

// The base of tests that need the namespace.
class PrivateNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = enter_private_network()) GTEST_SKIP() << *why;
    }
};

}  // namespace korvale::testing_support
