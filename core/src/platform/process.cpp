/*
 * Starts programs with fork and exec and follows them until they are reaped. spawn learns through
 * a close-on-exec pipe whether exec worked, so it returns a Child only for a program that started;
 * that object then owns the process and the read ends of its pipes. Once a wait has reaped the
 * child, the stored exit answers later calls, because the system may give the pid to another
 * process.
 */
#include "platform/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"

namespace korvale::platform {
namespace {

void close_fd(int& fd) noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

ChildExit exit_of(int status) {
    ChildExit e;
    if (WIFSIGNALED(status))
        e.signal = WTERMSIG(status);
    else
        e.code = WEXITSTATUS(status);
    return e;
}

// errno is saved first, as write may change it. _exit skips the exit handlers and buffered output
// that fork copied from the parent.
[[noreturn]] void child_fail(int report) noexcept {
    const int err = errno;
    [[maybe_unused]] auto n = ::write(report, &err, sizeof err);
    ::_exit(127);
}

}  // namespace

std::string ChildExit::text() const {
    if (signal) return "signal: " + std::to_string(*signal);
    return "exit code: " + std::to_string(code);
}

Child Child::spawn(const ChildSpec& spec) {
    // Everything the child needs is built before fork: after it only
    // async-signal-safe calls are allowed.
    std::vector<std::string> all{spec.program};
    all.insert(all.end(), spec.args.begin(), spec.args.end());
    std::vector<char*> argv;
    // Pointers are taken only once the list is complete; a later insertion could move the strings
    // and leave them dangling.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
    // The code comes in as an argument because closing may change errno. Descriptors not yet
    // opened are -1 and skipped, so this serves every stage.
    auto fail = [&](int code) {
        for (int* p : {out, err, report}) {
            close_fd(p[0]);
            close_fd(p[1]);
        }
        throw Error("cannot start external program", os_error(code));
    };
    if (::pipe2(report, O_CLOEXEC) != 0) fail(errno);
    if (spec.pipe_stdout && ::pipe2(out, O_CLOEXEC) != 0) fail(errno);
    if (spec.pipe_stderr && ::pipe2(err, O_CLOEXEC) != 0) fail(errno);
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0) fail(errno);
    const pid_t parent = ::getpid();
    const bool search = spec.program.find('/') == std::string::npos;

    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(null_fd);
        fail(e);
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);  // the parent died before the line above
        // The signal mask and ignored signals survive exec. With SIGTERM still blocked, the
        // program would not react to terminate's first signal.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        // The copies dup2 makes lack the close-on-exec flag, so they stay open in the program
        // while the originals close at exec.
        if (::dup2(null_fd, STDIN_FILENO) < 0) child_fail(report[1]);
        if (::dup2(spec.pipe_stdout ? out[1] : null_fd, STDOUT_FILENO) < 0) child_fail(report[1]);
        if (::dup2(spec.pipe_stderr ? err[1] : null_fd, STDERR_FILENO) < 0) child_fail(report[1]);
        if (search)
            ::execvp(argv[0], argv.data());
        else
            ::execv(argv[0], argv.data());
        child_fail(report[1]);
    }
    ::close(null_fd);
    close_fd(out[1]);
    close_fd(err[1]);
    // While the parent held this write end, the read below would never see end of file after a
    // successful exec.
    close_fd(report[1]);
    int child_errno = 0;
    ssize_t n;
    do n = ::read(report[0], &child_errno, sizeof child_errno);
    while (n < 0 && errno == EINTR);
    close_fd(report[0]);
    // End of file (n = 0) means exec succeeded and closed the pipe. Otherwise the child sent its
    // errno, ENOENT for a missing program, and is reaped here so that no zombie stays.
    if (n > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        fail(child_errno);
    }
    Child c;
    c.pid_ = pid;
    c.stdout_ = out[0];
    c.stderr_ = err[0];
    return c;
}

// The source is left with pid -1 and no descriptors, so its destructor neither kills nor closes
// anything.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stdout_(std::exchange(other.stdout_, -1)),
      stderr_(std::exchange(other.stderr_, -1)),
      exit_(other.exit_) {}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        // The destructor kills and reaps the child held so far; the rebuild cannot throw, so no
        // destroyed object is left behind.
        this->~Child();
        new (this) Child(std::move(other));
    }
    return *this;
}

Child::~Child() {
    close_fds();
    // Until it is reaped the pid stays reserved, so the signal cannot hit a stranger. Without the
    // kill, waitpid would block as long as the program runs.
    if (pid_ > 0 && !exit_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void Child::close_fds() noexcept {
    close_fd(stdout_);
    close_fd(stderr_);
}

int Child::take_stdout() noexcept { return std::exchange(stdout_, -1); }
int Child::take_stderr() noexcept { return std::exchange(stderr_, -1); }

std::optional<ChildExit> Child::try_wait() {
    if (exit_) return exit_;
    int status = 0;
    // Returns 0 while the child still runs, which leaves exit_ empty.
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) exit_ = exit_of(status);
    return exit_;
}

ChildExit Child::wait() {
    if (exit_) return *exit_;
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r != pid_) throw os_error(errno);
    exit_ = exit_of(status);
    return *exit_;
}

ChildExit Child::terminate(std::chrono::milliseconds grace) {
    if (auto done = try_wait()) return *done;
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    // Polled every 10 ms, so a child that ends early is returned early; a grace of zero goes
    // straight on to SIGKILL.
    while (std::chrono::steady_clock::now() < until) {
        if (auto done = try_wait()) return *done;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid_, SIGKILL);
    return wait();
}

// False also when the process is gone and the file cannot be read. Linux cuts comm to 15
// characters, so a longer name never matches.
bool process_runs_program(pid_t pid, std::string_view name) {
    if (pid <= 0) return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string comm;
    if (!std::getline(in, comm)) return false;
    return text::trim(comm) == name;
}

}  // namespace korvale::platform
