#pragma once
// strelaysrv, the relay server of Relay Protocol v1 (Debian package
// syncthing-relaysrv, installed by scripts/install-deps), on 127.0.0.1 with a
// port and key folder of its own, never in a public pool (-pools=), with
// short timeouts. Its output goes nowhere.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "network/tcp.hpp"
#include "support/eventually.hpp"

extern char** environ;

namespace korvale::testing_support {

inline std::uint16_t free_port() {
    network::Socket s = network::listen_tcp("127.0.0.1:0");
    return network::local_port(s);
}

// How the relay runs: its timeouts as strelaysrv's flags take them, and a
// rate limit of each relayed session in bytes a second (0: none).
struct RelayOptions {
    std::string network_timeout = "10s";
    std::string ping_interval = "3s";
    std::string message_timeout = "5s";
    std::size_t per_session_rate = 0;
};

// strelaysrv on 127.0.0.1 with a port and key folder of its own, never in a
// public pool, with short timeouts.
class Relay {
public:
    explicit Relay(RelayOptions options = {})
        : options_(std::move(options)),
          port_(free_port()),
          keys_(std::filesystem::temp_directory_path() /
                ("korvale-relay-" + std::to_string(::getpid()) + "-" + std::to_string(port_))) {
        std::filesystem::create_directories(keys_);
        start();
    }
    ~Relay() {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(keys_, ec);
    }
    void start() {
        std::vector<std::string> args{"strelaysrv",
                                      "-listen=127.0.0.1:" + std::to_string(port_),
                                      "-pools=",
                                      "-nat=false",
                                      "-status-srv=",
                                      "-keys=" + keys_.string(),
                                      "-network-timeout=" + options_.network_timeout,
                                      "-ping-interval=" + options_.ping_interval,
                                      "-message-timeout=" + options_.message_timeout};
        if (options_.per_session_rate > 0)
            args.push_back("-per-session-rate=" + std::to_string(options_.per_session_rate));
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&pid_, "strelaysrv", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start strelaysrv (scripts/install-deps installs it)");
        const bool up = eventually([&] {
            try {
                network::connect_tcp(address());
                return true;
            } catch (const korvale::Error&) {
                return false;
            }
        });
        if (!up) throw std::runtime_error("strelaysrv did not start listening");
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string url() const { return "http://" + address() + "/"; }

private:
    RelayOptions options_;
    std::uint16_t port_;
    std::filesystem::path keys_;
    pid_t pid_ = -1;
};

}  // namespace korvale::testing_support
