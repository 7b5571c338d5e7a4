#pragma once
// The lock around every read-modify-write of backup.json: a backup pass
// from before it reads the settings until it has written them back, and a
// change of the backup folder. Two programs may run on one data folder (a
// second start), so the process-wide mutex alone does not do: after it an
// exclusive flock on "backup.json.lock" in the data folder is taken, in
// that order everywhere, and both go together. The lock file is made when
// missing and never removed, so every process locks the same file; a
// process that dies holding it loses its flock with it.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace korvale::backup {

inline constexpr std::string_view kSettingsLockFile = "backup.json.lock";

// Far longer than any pass takes; a holder that never lets go (a pass
// stuck on a prompt of the system's keyring) makes the others give up with
// an error instead of hanging with it.
inline constexpr std::chrono::milliseconds kBackupLockWait = std::chrono::minutes(5);

class BackupLock {
public:
    BackupLock(BackupLock&& other) noexcept;
    BackupLock& operator=(BackupLock&&) = delete;
    BackupLock(const BackupLock&) = delete;
    ~BackupLock();

private:
    friend BackupLock lock_backups(const std::filesystem::path&, std::chrono::milliseconds);
    BackupLock(std::unique_lock<std::timed_mutex> mutex, int fd) noexcept;

    std::unique_lock<std::timed_mutex> mutex_;
    int fd_ = -1;  // released before the mutex
};

// Waits for both parts, the flock in short slices; when `wait` has passed
// first it fails with "Another backup has been under way for a long time;
// try again later.". On a file system without flock the mutex alone is
// held, as the only lock there can be.
BackupLock lock_backups(const std::filesystem::path& data_folder, std::chrono::milliseconds wait = kBackupLockWait);

}  // namespace korvale::backup
