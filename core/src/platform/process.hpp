#pragma once
// Child processes started from an argument list (never through a shell).
// A child is bound to the thread that started it: when that thread or the
// whole back end dies, the kernel kills the child (parent-death signal), so
// no daemon outlives the logbook that started it.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvale::platform {

struct ChildSpec {
    std::string program;  // a path, or a bare name looked up on PATH
    std::vector<std::string> args;
    bool pipe_stdout = false;  // otherwise the null device
    bool pipe_stderr = false;
};

// How a child ended: its exit code, or the signal that killed it.
struct ChildExit {
    int code = 0;
    std::optional<int> signal;
    // The code as an unsigned status; a signal counts as 128 + its number.
    std::uint32_t status() const noexcept {
        return signal ? 128u + static_cast<unsigned>(*signal) : static_cast<std::uint32_t>(code);
    }
    // "exit code: 3" or "signal: 9".
    std::string text() const;
};

class Child {
public:
    // Throws korvale::Error "cannot start external program" wrapping the
    // system's reason (also for a program that is missing or not executable).
    static Child spawn(const ChildSpec& spec);

    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // A child not yet reaped is killed and reaped.
    ~Child();

    pid_t pid() const noexcept { return pid_; }
    // The read ends, owned by the caller once taken; -1 when not piped.
    int take_stdout() noexcept;
    int take_stderr() noexcept;
    // Without waiting; nothing while it runs.
    std::optional<ChildExit> try_wait();
    ChildExit wait();
    // SIGTERM, then SIGKILL when it has not ended within `grace`; reaps it.
    ChildExit terminate(std::chrono::milliseconds grace);

private:
    Child() = default;
    void close_fds() noexcept;
    pid_t pid_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::optional<ChildExit> exit_;
};

// Whether a process with that pid runs a program of that name (its
// /proc/<pid>/comm), for telling a daemon of ours left behind from another
// program on its port.
bool process_runs_program(pid_t pid, std::string_view name);

}  // namespace korvale::platform
