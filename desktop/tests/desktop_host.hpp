#pragma once
// One korvale-desktop --browser-host back end as the integration tests of
// the shell start it: a process of its own on a data folder, its commands
// answered over its loopback host.
#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "json/value.hpp"
#include "platform/secure_storage.hpp"
#include "support/paths.hpp"
#include "support/secret_service.hpp"

extern char** environ;

namespace korvale::shell::testing {

namespace fs = std::filesystem;

// One korvale-desktop --browser-host process on a data folder. It prints its
// page URL first and ends when its standard input closes.
class DesktopHost {
public:
    // `errors`, when given, is the file its standard error goes to.
    explicit DesktopHost(const fs::path& data, const fs::path& errors = {}) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                             0600);
        // The caller's sanitizer options stand, with the leak check off.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> env{
            "KORVALE_DATA=" + data.string(),
            std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0"};
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            if (!entry.starts_with("KORVALE_DATA=") && !entry.starts_with("ASAN_OPTIONS=")) env.emplace_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string binary = testing_support::built_program(KORVALE_DESKTOP_BIN), host = "--browser-host",
                    events = "--test-events";
        char* argv[] = {binary.data(), host.data(), events.data(), nullptr};
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        if (rc != 0) throw std::runtime_error("cannot start korvale-desktop");
        const std::string url = first_line();
        // http://127.0.0.1:PORT/SECRET/
        const auto port_at = url.rfind(':');
        const auto secret_at = url.find('/', port_at);
        if (port_at == std::string::npos || secret_at == std::string::npos)
            throw std::runtime_error("korvale-desktop printed no page URL: " + url);
        port_ = std::stoi(url.substr(port_at + 1, secret_at - port_at - 1));
        prefix_ = url.substr(secret_at, url.size() - secret_at - 1);
    }
    ~DesktopHost() { stop(); }
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Ends the host as the browser tests do, and waits for it; its wait
    // status (0 once stopped before).
    int stop() {
        if (stdin_ >= 0) close(stdin_);
        stdin_ = -1;
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = -1;
        if (stdout_ >= 0) close(stdout_);
        stdout_ = -1;
        return status;
    }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }

    // A shell command's answer; a refused one fails the test with its text.
    json::Value command(const std::string& name, const std::string& args) {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(std::chrono::seconds(120));
        const httplib::Headers headers{{"Origin", "http://127.0.0.1:" + std::to_string(port_)}};
        auto reply =
            client.Post((prefix_ + "/ipc/" + name + "?client=two-devices").c_str(), headers, args, "text/plain");
        if (!reply) throw std::runtime_error("no answer to " + name);
        if (reply->status != 200) throw std::runtime_error(name + " refused: " + reply->body);
        return json::parse_value(reply->body);
    }
    std::string active_logbook() {
        const json::Value list = command("logbooks", "{}");
        for (const auto& entry : list.items())
            if (entry.find("active")->as_bool()) return entry.find("id")->as_string();
        throw std::runtime_error("no active logbook");
    }
    json::Value request(const std::string& request_json) {
        return command("desktop_request",
                       R"({"logbook":")" + active_logbook() + R"(","request":)" + request_json + "}");
    }

private:
    std::string first_line() {
        std::string line;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            pollfd p{stdout_, POLLIN, 0};
            if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("korvale-desktop did not start");
            if (poll(&p, 1, 200) <= 0) continue;
            char c;
            if (read(stdout_, &c, 1) != 1) throw std::runtime_error("korvale-desktop ended: " + line);
            if (c == '\n') return line;
            line.push_back(c);
        }
    }

    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
    int port_ = 0;
    std::string prefix_;
};

// The whole of a file the host wrote (its standard error, its /proc files).
inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tests that start hosts, in the Secret Service of the test session.
class HostTest : public testing_support::SecretServiceTest {
protected:
    // A keyring the wrapper has just started may take a moment before it
    // stores anything; the hosts' first write must not be that moment.
    void SetUp() override {
        SecretServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const auto backend = platform::secret_service_backend();
        const auto probe = platform::identity_entry(new_uuid_v4());
        const std::uint8_t byte = 1;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::optional<std::string> refused;
        while ((refused = backend->write(probe, ByteView(&byte, 1))) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(refused, std::nullopt);
        std::string detail;
        backend->erase(probe, detail);
    }
};

}  // namespace korvale::shell::testing
