// Backups stopped part way: a back end of its own writes one backup at a
// time and is killed with SIGKILL at a seeded step of twenty of them, or two
// back ends on one data folder write backups at once. What each killed
// backup leaves goes at the next backup or at start, the folder never holds
// more than the backups kept, and no process's sweep breaks another's
// backup.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "backup/attempt.hpp"
#include "backup/make.hpp"
#include "logbooks/store.hpp"
#include "platform/secure_storage.hpp"
#include "store/authorize.hpp"
#include "store/support/temp_folder.hpp"
#include "support/paths.hpp"
#include "support/peer_process.hpp"
#include "support/secret_service.hpp"
#include "support/test_seed.hpp"

namespace korvale::backup {
namespace {

namespace fs = std::filesystem;
using testing_support::PeerProcess;

constexpr const char* kSteps[] = {"adif_written", "adif_placed", "backup_written", "backup_placed", "none"};

struct Folder {
    int partials = 0;
    int records = 0;    // of attempts
    int backups = 0;    // .korvale files
    int with_adif = 0;  // .korvale files with their .adi beside them
    int orphans = 0;    // .adi files without their .korvale
    int others = 0;
};

Folder look_at(const fs::path& folder) {
    Folder seen;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path& p = entry.path();
        fs::path twin = p;
        if (is_partial_name(p.filename().string())) {
            ++seen.partials;
        } else if (is_attempt_name(p.filename().string())) {
            ++seen.records;
        } else if (p.extension() == ".korvale") {
            ++seen.backups;
            if (fs::exists(twin.replace_extension(".adi"))) ++seen.with_adif;
        } else if (p.extension() == ".adi") {
            if (!fs::exists(twin.replace_extension(".korvale"))) ++seen.orphans;
        } else {
            ++seen.others;
        }
    }
    return seen;
}

class BackupKill : public testing_support::SecretServiceTest {
protected:
    void SetUp() override {
        SecretServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        store::Store s = logbooks::init_store(book(), "shack", true, platform::system_identity_store());
        device_ = store::load_identity(s.connection).device.id;
        collection_ = store::require_context(s).collection;
        fs::create_directories(backups());
    }
    fs::path book() const { return dir_.path() / "book"; }
    fs::path backups() const { return dir_.path() / "backups"; }
    // The logbook's one backup folder, below this device's.
    fs::path logbook_folder() const {
        for (const auto& device : fs::directory_iterator(backups() / "korvale"))
            for (const auto& logbook : fs::directory_iterator(device.path())) return logbook.path();
        return {};
    }
    PeerProcess peer(const std::string& step, std::vector<std::string> flags = {}) {
        std::vector<std::string> args{book().string(), backups().string(), step};
        args.insert(args.end(), flags.begin(), flags.end());
        return PeerProcess(testing_support::built_program(KORVALE_BACKUP_PEER), args);
    }
    // One backup in a back end of its own, killed at `step` unless "none".
    void back_up(const std::string& step) {
        PeerProcess p = peer(step);
        const std::string line = p.line();
        if (step == "none") {
            EXPECT_EQ(line, "done");
            EXPECT_FALSE(p.end().killed);
            return;
        }
        ASSERT_EQ(line, "at " + step);
        p.kill();
        EXPECT_TRUE(p.end().killed);
    }
    // What a start of the program clears.
    void restart() { remove_device_backup_leftovers(backups(), device_, {collection_}); }
    void expect_whole(const Folder& seen) {
        EXPECT_EQ(seen.partials, 0);
        EXPECT_EQ(seen.records, 0);
        EXPECT_EQ(seen.orphans, 0);
        EXPECT_EQ(seen.others, 0);
        EXPECT_EQ(seen.with_adif, seen.backups);
    }

    store::testing::TempFolder dir_;
    Uuid device_;
    Uuid collection_;
};

TEST_F(BackupKill, AKilledBackupLeavesNothingPastTheNextOne) {
    const std::uint32_t seed = testing_support::test_seed("KORVALE_BACKUP_KILL_SEED");
    SCOPED_TRACE("KORVALE_BACKUP_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 20; ++round) {
        const std::string step = kSteps[random() % std::size(kSteps)];
        SCOPED_TRACE(std::to_string(round) + ": " + step);
        back_up(step);
        // Only this round's own remains are left: its record, a temporary
        // file when it was killed inside a write, the ADIF file alone when
        // killed between the two files, one backup too many when killed
        // before its pruning.
        const Folder seen = look_at(logbook_folder());
        const bool inside_write = step == "adif_written" || step == "backup_written";
        const bool adif_alone = step == "adif_placed" || step == "backup_written";
        EXPECT_EQ(seen.records, step == "none" ? 0 : 1);
        EXPECT_EQ(seen.partials, inside_write ? 1 : 0);
        EXPECT_EQ(seen.orphans, adif_alone ? 1 : 0);
        EXPECT_LE(seen.backups, static_cast<int>(kBackupsKept) + (step == "backup_placed" ? 1 : 0));
        EXPECT_EQ(seen.with_adif, seen.backups);
        EXPECT_EQ(seen.others, 0);
    }
    // A start clears what a killed write left, and prunes what a backup
    // killed before its pruning placed, without a backup of its own.
    back_up("adif_written");
    restart();
    expect_whole(look_at(logbook_folder()));
    for (int i = 0; i < 3; ++i) back_up("none");
    back_up("backup_written");
    restart();
    Folder seen = look_at(logbook_folder());
    expect_whole(seen);
    EXPECT_EQ(seen.backups, static_cast<int>(kBackupsKept));
    back_up("backup_placed");
    EXPECT_EQ(look_at(logbook_folder()).backups, static_cast<int>(kBackupsKept) + 1);
    restart();
    seen = look_at(logbook_folder());
    expect_whole(seen);
    EXPECT_EQ(seen.backups, static_cast<int>(kBackupsKept));
    back_up("none");
    seen = look_at(logbook_folder());
    expect_whole(seen);
    EXPECT_EQ(seen.backups, static_cast<int>(kBackupsKept));
}

// Two back ends on one data folder: while one is stopped at each step of its
// backup in turn, the other starts (and sweeps) and makes a whole backup;
// then both back up at once. Every backup is made, each with both files.
TEST_F(BackupKill, TwoProcessesNeverBreakEachOthersBackups) {
    for (int round = 0; round < 15; ++round) {
        const std::string step = kSteps[round % 4];
        SCOPED_TRACE(std::to_string(round) + ": " + step);
        PeerProcess held = peer(step, {"--hold", "--start"});
        ASSERT_EQ(held.line(), "at " + step);
        EXPECT_EQ(peer("none", {"--start"}).result(), "done");
        held.signal(SIGUSR1);
        EXPECT_EQ(held.result(), "done");

        PeerProcess first = peer("none", {"--start"});
        PeerProcess second = peer("none", {"--start"});
        EXPECT_EQ(first.result(), "done");
        EXPECT_EQ(second.result(), "done");
        const Folder seen = look_at(logbook_folder());
        expect_whole(seen);
        EXPECT_LE(seen.backups, static_cast<int>(kBackupsKept));
        EXPECT_GE(seen.backups, 1);
    }
}

}  // namespace
}  // namespace korvale::backup
