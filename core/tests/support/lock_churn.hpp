#pragma once
// Other programs of a busy computer taking and dropping record locks, so
// that the kernel's lists of locks change all the time while a test looks
// at its own: child processes, each taking thousands of POSIX locks on a
// file of its own and dropping them all at once, over and over, until the
// churn ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvale::testing_support {

class LockChurn {
public:
    // Returns once every child has taken and dropped its locks once.
    explicit LockChurn(const std::filesystem::path& folder, int programs = 4, int locks = 2000) {
        std::vector<std::string> names;
        for (int i = 0; i < programs; ++i) names.push_back((folder / ("churn-" + std::to_string(i))).string());
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
        const pid_t parent = ::getpid();
        for (const std::string& name : names) {
            const pid_t child = ::fork();
            if (child < 0) break;
            if (child == 0) churn(name.c_str(), locks, parent, ready);
            children_.push_back(child);
        }
        ::close(ready[1]);
        // A child that ends early closes its end unwritten: the wait ends
        // with the last one.
        int started = 0;
        char byte = 0;
        while (started < programs && ::read(ready[0], &byte, 1) == 1) ++started;
        ::close(ready[0]);
        if (started < programs) {
            stop();
            throw std::runtime_error("the lock churn did not start");
        }
    }
    LockChurn(const LockChurn&) = delete;
    LockChurn& operator=(const LockChurn&) = delete;
    ~LockChurn() { stop(); }

private:
    // Only calls that are safe in the child of a process with threads.
    [[noreturn]] static void churn(const char* name, int locks, pid_t parent, const int ready[2]) {
        ::close(ready[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        const int fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) ::_exit(1);
        for (bool first = true;; first = false) {
            // Every other byte: locks that touch would be merged into one.
            for (int i = 0; i < locks; ++i) {
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                lock.l_start = 2 * static_cast<off_t>(i);
                lock.l_len = 1;
                if (::fcntl(fd, F_SETLK, &lock) != 0) ::_exit(1);
            }
            struct flock all {};
            all.l_type = F_UNLCK;
            all.l_whence = SEEK_SET;
            if (::fcntl(fd, F_SETLK, &all) != 0) ::_exit(1);
            if (first) {
                if (::write(ready[1], "x", 1) != 1) ::_exit(1);
                ::close(ready[1]);
            }
        }
    }

    void stop() noexcept {
        for (const pid_t child : children_) ::kill(child, SIGKILL);
        for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
        children_.clear();
    }

    std::vector<pid_t> children_;
};

}  // namespace korvale::testing_support
