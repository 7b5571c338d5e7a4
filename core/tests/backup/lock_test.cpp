// The lock around the read-modify-writes of backup.json: what it holds,
// how a take that cannot get it ends, and what it leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>

#include "backup/lock.hpp"
#include "backup/messages.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"

namespace korvale::backup {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::error_of;

// A lock of the file of its own, as another process holds it: flocks of two
// opens of one file shut each other out even within one process.
class OtherOpen {
public:
    explicit OtherOpen(const fs::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600)) {}
    OtherOpen(const OtherOpen&) = delete;
    OtherOpen& operator=(const OtherOpen&) = delete;
    ~OtherOpen() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool try_lock() const { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
    void unlock() const { ::flock(fd_, LOCK_UN); }

private:
    int fd_;
};

// The descriptor that this process holds open on file, if any.
std::optional<int> open_descriptor_of(const fs::path& file) {
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) == file) return std::stoi(entry.path().filename().string());
    }
    return std::nullopt;
}

class BackupLockTest : public ::testing::Test {
protected:
    fs::path data() const { return dir_.path() / "data"; }
    fs::path lock_file() const { return data() / "backup.json.lock"; }
    std::string busy() const { return tr(text::kBackupsBusy); }
    store::testing::TempFolder dir_;
};

// Held, it shuts out another process's take of the file and, with the
// mutex, this process's other threads; each gives up with the error once
// its wait has passed, and takes the lock once it is free.
TEST_F(BackupLockTest, ATakeGivesUpOnAHolderAndSucceedsOnceItIsGone) {
    {
        const BackupLock held = lock_backups(data());
        const OtherOpen other(lock_file());
        EXPECT_FALSE(other.try_lock());
        EXPECT_EQ(error_of([&] { std::async(std::launch::async, [&] { lock_backups(data(), 50ms); }).get(); }), busy());
    }
    const OtherOpen other(lock_file());
    ASSERT_TRUE(other.try_lock());
    EXPECT_EQ(error_of([&] { lock_backups(data(), 50ms); }), busy());
    other.unlock();
    EXPECT_EQ(error_of([&] { lock_backups(data(), 50ms); }), "no error");
    // Each take released its part again: the file is free.
    EXPECT_TRUE(other.try_lock());
}

// The data folder and the lock file are made when missing; the file stays
// when the lock goes (a process that locks it later must find the same
// file), and it is never handed to a program started while it is held.
TEST_F(BackupLockTest, TheLockFileIsMadeKeptAndNeverInherited) {
    ASSERT_FALSE(fs::exists(data()));
    {
        const BackupLock held = lock_backups(data());
        EXPECT_TRUE(fs::is_regular_file(lock_file()));
        const auto fd = open_descriptor_of(lock_file());
        ASSERT_TRUE(fd.has_value());
        EXPECT_NE(::fcntl(*fd, F_GETFD) & FD_CLOEXEC, 0);
    }
    EXPECT_TRUE(fs::is_regular_file(lock_file()));
    EXPECT_FALSE(open_descriptor_of(lock_file()).has_value());
}

}  // namespace
}  // namespace korvale::backup
