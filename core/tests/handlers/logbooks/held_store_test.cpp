// A file the operator picks may be the running logbook's own store, or a
// link to it. Reading it must not end the locks the session's connections
// hold on it: if it did, another program closing the store would find no
// one else there and take the write-ahead log away, and what the session
// wrote after that would reach no one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "adif/import_text.hpp"
#include "backup/check.hpp"
#include "composition/support/session_fixture.hpp"
#include "handlers/logbooks/backup.hpp"
#include "store/authorize.hpp"
#include "store/rows.hpp"
#include "support/another_program.hpp"
#include "support/error_of.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;
using testing_support::count_in_another_program;
using testing_support::error_of;
using testing_support::full_error_of;

class HeldStore : public testing::SessionTest {};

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

}  // namespace
}  // namespace korvale::handlers
