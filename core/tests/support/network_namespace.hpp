#pragma once
// Tests that broadcast or multicast run in a network namespace of their own:
// the test program's thread moves into a new namespace that holds only the
// loopback interface (up, multicast on) with routes for the limited
// broadcast address and the multicast range, so nothing sent can leave the
// machine. Threads and programs started afterwards inherit it. Where no
// namespace can be made the tests skip and say why.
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

// The base of tests that need the namespace.
class PrivateNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = enter_private_network()) GTEST_SKIP() << *why;
    }
};

}  // namespace korvale::testing_support
