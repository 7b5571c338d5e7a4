/*
 * Each step writes a hand-made backup.json into a temporary folder, asks backup_warning about it
 * at a chosen time, and compares the sentence or its absence. The steps share one folder, so each
 * judges the text written last. The message language is set outside the call, so the fixture
 * selects English and puts language 0 back.
 */
#include "handlers/logbooks/backup_warning.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "base/messages.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::handlers {
namespace {

class BackupWarning : public ::testing::Test {
protected:
    void write(std::string_view text) {
        std::filesystem::create_directories(dir_.path());
        // The stream is a temporary that truncates the file and closes at the end of the
        // statement, so the next warning() reads just this text.
        std::ofstream(dir_.path() / "backup.json") << text;
    }
    std::optional<std::string> warning(std::int64_t now) { return backup_warning(dir_.path(), UtcTime{now, 0}); }
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }

    store::testing::TempFolder dir_;
};

TEST_F(BackupWarning, AWeekOldBackupAndAFailedOne) {
    EXPECT_FALSE(warning(0));  // no file
    write("not json");
    EXPECT_FALSE(warning(0));
    write(R"({"logbooks":{"00000000-0000-4000-8000-000000000001":{"name":"Home","at":1000}}})");
    // A backup made at 1000 is exactly 604,800 seconds (7 × 86,400) old here, which already warns;
    // one second less does not.
    EXPECT_EQ(warning(1000 + 604'800), "The logbook Home has had no backup for a week.");
    EXPECT_FALSE(warning(1000 + 604'799));
    // a failure wins over a stale backup listed before it
    write(R"({"folder":"/b","logbooks":{"00000000-0000-4000-8000-000000000001":{"name":"Home","at":1000},)"
          R"("00000000-0000-4000-8000-000000000002":{"name":"Club","error":"disk full","extra":1}}})");
    EXPECT_EQ(warning(1000 + 604'800), "The backup of the logbook Club failed.");
    // a failure while the folder was missing only leaves the week warning
    write(R"({"logbooks":{"00000000-0000-4000-8000-000000000002":{"name":"Club","error":"gone","missing":true,)"
          R"("at":0}}})");
    EXPECT_EQ(warning(604'800), "The logbook Club has had no backup for a week.");
    set_message_language(0);
    EXPECT_EQ(warning(604'800), "Dziennik Club nie ma kopii zapasowej od tygodnia.");
}

}  // namespace
}  // namespace korvale::handlers
