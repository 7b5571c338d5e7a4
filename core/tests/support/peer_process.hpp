#pragma once
// The other device of a two-process test: a peer program started with
// arguments, its output read line by line through a pipe.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace korvale::testing_support {

class PeerProcess {
public:
    PeerProcess(const std::string& program, const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
        if (rc != 0) throw std::runtime_error("cannot start the peer program");
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() {
        if (out_ >= 0) close(out_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // The next line of output, without its end; empty at the end.
    std::string line() {
        std::string s;
        char c;
        while (read(out_, &c, 1) == 1 && c != '\n') s.push_back(c);
        return s;
    }

    // SIGKILL, wherever the program is.
    void kill() { signal(SIGKILL); }
    void signal(int sig) {
        if (pid_ > 0) ::kill(pid_, sig);
    }

    struct Ended {
        std::string last;     // the last line of output
        bool killed = false;  // by SIGKILL
    };
    // Reads to the end of the output and waits for the program.
    Ended end() {
        Ended ended;
        for (std::string l; !(l = line()).empty();) ended.last = l;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        ended.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        return ended;
    }
    // The last line, once the program has ended.
    std::string result() { return end().last; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// The value of " key=value" in a line of the peer's output.
inline std::string value_of(const std::string& line, const std::string& key) {
    const auto at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const auto from = at + key.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
}

}  // namespace korvale::testing_support
