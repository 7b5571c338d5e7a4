#include "backup/lock.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "backup/messages.hpp"
#include "base/error.hpp"
#include "base/files.hpp"

namespace korvale::backup {

namespace fs = std::filesystem;

namespace {

using Steady = std::chrono::steady_clock;

constexpr auto kSlice = std::chrono::milliseconds(20);

std::timed_mutex& backup_lock() {
    static std::timed_mutex lock;
    return lock;
}

[[noreturn]] void give_up() { throw Error(tr(text::kBackupsBusy)); }

// Whether fd is still the file at path: a lock on a file that someone
// removed or replaced meanwhile shuts nobody else out.
bool still_there(int fd, const fs::path& path) {
    struct stat held {};
    struct stat there {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &there) == 0 && held.st_ino == there.st_ino &&
           held.st_dev == there.st_dev;
}

// The flock of the data folder's lock file, open and held; -1 where the file
// system has no such locks.
int lock_data_folder(const fs::path& data_folder, Steady::time_point deadline) {
    files::create_folders_synced(data_folder);
    const fs::path path = data_folder / kSettingsLockFile;
    bool told = false;
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EINTR) continue;
            throw Error(fmt::format("cannot open {}: {}", path.string(), std::strerror(errno)));
        }
        int err = 0;
        for (;;) {
            err = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
            if (err == EINTR) continue;
            const auto now = Steady::now();
            if (err != EWOULDBLOCK || now >= deadline) break;
            if (!told) {
                std::cerr << "korvale: another korvale is backing up from " << data_folder.string()
                          << "; waiting for it" << std::endl;
                told = true;
            }
            std::this_thread::sleep_for(std::min<Steady::duration>(kSlice, deadline - now));
        }
        if (err == 0 && still_there(fd, path)) return fd;
        ::close(fd);
        if (err == EWOULDBLOCK || Steady::now() >= deadline) give_up();
        // A file system without flock refuses it to every process alike.
        if (err != 0) return -1;
    }
}

}  // namespace

BackupLock::BackupLock(std::unique_lock<std::timed_mutex> mutex, int fd) noexcept : mutex_(std::move(mutex)), fd_(fd) {}

BackupLock::BackupLock(BackupLock&& other) noexcept
    : mutex_(std::move(other.mutex_)), fd_(std::exchange(other.fd_, -1)) {}

BackupLock::~BackupLock() {
    if (fd_ >= 0) ::close(fd_);
}

BackupLock lock_backups(const fs::path& data_folder, std::chrono::milliseconds wait) {
    const auto deadline = Steady::now() + wait;
    // A std::timed_mutex is never poisoned: a thread that threw while holding
    // it released it on the way out, and the next takes it as it is.
    std::unique_lock mutex(backup_lock(), std::defer_lock);
    if (!mutex.try_lock_until(deadline)) give_up();
    return BackupLock(std::move(mutex), lock_data_folder(data_folder, deadline));
}

}  // namespace korvale::backup
