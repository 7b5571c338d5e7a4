// A file the operator picks may be the running logbook's own store, or a
// link to it. Reading it must not end the locks the session's connections
// hold on it: if it did, another program closing the store would find no
// one else there and take the write-ahead log away, and what the session
// wrote after that would reach no one.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "adif/import_text.hpp"
#include "backup/check.hpp"
#include "composition/support/session_fixture.hpp"
#include "handlers/logbooks/backup.hpp"
#include "store/authorize.hpp"
#include "store/rows.hpp"
#include "support/another_program.hpp"
#include "support/error_of.hpp"
#include "support/lock_churn.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;
using testing_support::count_in_another_program;
using testing_support::error_of;
using testing_support::full_error_of;

class HeldStore : public testing::SessionTest {
protected:
    static constexpr const char* kHeld = " is in use by korvale itself and is not read.";
    static constexpr const char* kCountEntries = "SELECT COUNT(*) FROM meta WHERE id GLOB 'entry_*'";

    static std::string import_error(const fs::path& picked) {
        return error_of([&] { adif::read_import_text(picked.string(), "UTF-8"); });
    }
    static std::string entry(int i) { return "entry_" + std::to_string(i); }
};

TEST_F(HeldStore, ReadersOfAPickedStoreLeaveTheSessionItsLocks) {
    const fs::path store_file = folder() / "korvale.sqlite3";
    const fs::path elsewhere = dir_.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_hard_link(store_file, elsewhere / "hard.korvale");
    fs::create_symlink(store_file, elsewhere / "log.adi");
    store::Store held = open();
    const store::Context context = store::require_context(held);
    store::put_meta(held.connection, "written_before", true);
    const std::string held_text = " is in use by korvale itself and is not read.";

    struct Case {
        std::string what;
        std::function<std::string()> read;
        std::string expected;
    };
    const auto import = [](const fs::path& p) {
        return [p] { return error_of([&] { adif::read_import_text(p.string(), "UTF-8"); }); };
    };
    const std::vector<Case> cases = {
        {"import of the store", import(store_file), store_file.string() + held_text},
        {"import of its -shm", import(folder() / "korvale.sqlite3-shm"),
         (folder() / "korvale.sqlite3-shm").string() + held_text},
        {"import through a symbolic link", import(elsewhere / "log.adi"), (elsewhere / "log.adi").string() + held_text},
        {"recovery kit through a hard link",
         [&] { return error_of([&] { inspect_recovery((elsewhere / "hard.korvale").string()); }); },
         (elsewhere / "hard.korvale").string() + held_text},
        {"backup check through a hard link",
         [&] { return error_of([&] { backup::check_backup_file(elsewhere / "hard.korvale", context); }); },
         "Cannot read the backup " + (elsewhere / "hard.korvale").string() + "."},
        {"backup check telling why",
         [&] { return full_error_of([&] { backup::check_backup_file(elsewhere / "hard.korvale", context); }); },
         "Cannot read the backup " + (elsewhere / "hard.korvale").string() +
             ".: " + (elsewhere / "hard.korvale").string() + held_text},
        {"search of a folder holding a hard link",
         [&] { return std::to_string(backup::find_backups(elsewhere).size()); }, "0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.read(), c.expected);
        ASSERT_EQ(count_in_another_program(store_file, "SELECT COUNT(*) FROM meta WHERE id='written_before'"), "1");
        EXPECT_TRUE(fs::exists(folder() / "korvale.sqlite3-wal"));
        const std::string key = "written_after_" + std::to_string(++n);
        store::put_meta(held.connection, key, true);
        EXPECT_EQ(count_in_another_program(store_file, "SELECT COUNT(*) FROM meta WHERE id='" + key + "'"), "1");
    }
}

// Other programs take and drop locks all the time on a busy computer, and
// the session's connections open and close: the store, its -shm and a hard
// link to it are refused every time, and every entry written meanwhile
// stays.
TEST_F(HeldStore, ReadersRefuseThePickedStoreWhileLocksComeAndGo) {
    const fs::path store_file = folder() / "korvale.sqlite3";
    const fs::path hard = dir_.path() / "hard.adi";
    fs::create_hard_link(store_file, hard);
    const std::vector<fs::path> picked = {store_file, folder() / "korvale.sqlite3-shm", hard};
    store::Store held = open();
    constexpr int kEntries = 150;
    {
        const testing_support::LockChurn churn(dir_.path());
        for (int i = 0; i < kEntries; ++i) {
            const fs::path& file = picked[static_cast<std::size_t>(i) % picked.size()];
            SCOPED_TRACE(i);
            ASSERT_EQ(import_error(file), file.string() + kHeld);
            store::Store written = open();
            store::put_meta(written.connection, entry(i), true);
        }
    }
    EXPECT_EQ(count_in_another_program(store_file, kCountEntries), std::to_string(kEntries));
    EXPECT_TRUE(fs::exists(folder() / "korvale.sqlite3-wal"));
}

// In a PID namespace that keeps the /proc of the one outside it, the kernel
// numbers this process there otherwise than getpid does. A picked file that
// became a hard link of the store is refused all the same, and the entries
// written before and after are there when the logbook opens again. Run in a
// child that is the first process of a namespace of its own, which tells
// what it saw, one line each.
TEST_F(HeldStore, ReadersFindTheSessionsLocksInAPidNamespace) {
    const fs::path store_file = folder() / "korvale.sqlite3";
    const fs::path picked = dir_.path() / "picked.adi";
    std::ofstream(picked) << "<CALL:4>SP9X<EOR>\n";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const auto tell = [&](const std::string& what) { (void)!::write(report[1], what.data(), what.size()); };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        if (::unshare(CLONE_NEWPID) != 0) {
            tell(std::string("skip: cannot make a PID namespace: ") + std::strerror(errno));
            ::_exit(0);
        }
        const pid_t first = ::fork();
        if (first != 0) {
            int status = 0;
            ::_exit(first > 0 && ::waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
        }
        // The session is left open: the process ends as a korvale that is
        // killed does, and what it wrote is read after a restart outside.
        std::optional<composition::HandledSession> own;
        std::optional<store::Store> held;
        std::string seen;
        try {
            char link[64] = {};
            (void)!::readlink("/proc/self", link, sizeof link - 1);
            seen += fmt::format("process {} here, {} in /proc\n", ::getpid(), link == std::string("1") ? "1" : "not 1");
            own.emplace(folder(), identities_.store);
            held.emplace(session::open_joined_store(*own));
            for (int i = 0; i < 10; ++i) store::put_meta(held->connection, entry(i), true);
            fs::create_hard_link(store_file, dir_.path() / "link");
            fs::rename(dir_.path() / "link", picked);
            seen += "import: " + import_error(picked) + "\n";
            seen += "another program counts " + count_in_another_program(store_file, kCountEntries) + "\n";
            seen += fs::exists(folder() / "korvale.sqlite3-wal") ? "log kept\n" : "log gone\n";
            for (int i = 10; i < 30; ++i) store::put_meta(held->connection, entry(i), true);
            seen += "another program counts " + count_in_another_program(store_file, kCountEntries) + "\n";
        } catch (const std::exception& e) {
            seen += std::string("failed: ") + e.what() + "\n";
        }
        tell(seen);
        ::_exit(0);
    }
    ::close(report[1]);
    std::string seen;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        seen.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (seen.starts_with("skip: ")) GTEST_SKIP() << seen.substr(6);
    composition::HandledSession again(folder(), identities_.store);
    store::Store reopened = session::open_joined_store(again);
    int there = 0;
    for (int i = 0; i < 30; ++i) there += store::load_meta<bool>(reopened.connection, entry(i)).has_value();
    seen += fmt::format("{} of 30 after a restart\n", there);
    EXPECT_EQ(seen,
              "process 1 here, not 1 in /proc\n"
              "import: " +
                  picked.string() + kHeld +
                  "\n"
                  "another program counts 10\n"
                  "log kept\n"
                  "another program counts 30\n"
                  "30 of 30 after a restart\n");
}

}  // namespace
}  // namespace korvale::handlers
