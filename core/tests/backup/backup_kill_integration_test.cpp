// Backups killed part way: a back end of its own writes one backup at a
// time and is killed with SIGKILL at a seeded step of twenty of them. What
// each killed backup leaves goes at the next backup (or at start), and the
// folder never holds more than the backups kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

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
    // One backup in a back end of its own, killed at `step` unless "none".
    void back_up(const std::string& step) {
        PeerProcess peer(testing_support::built_program(KORVALE_BACKUP_PEER),
                         {book().string(), backups().string(), step});
        const std::string line = peer.line();
        if (step == "none") {
            EXPECT_EQ(line, "done");
            EXPECT_FALSE(peer.end().killed);
            return;
        }
        ASSERT_EQ(line, "at " + step);
        peer.kill();
        EXPECT_TRUE(peer.end().killed);
    }

    store::testing::TempFolder dir_;
    Uuid device_;
};

TEST_F(BackupKill, AKilledBackupLeavesNothingPastTheNextOne) {
    const std::uint32_t seed = testing_support::test_seed("KORVALE_BACKUP_KILL_SEED");
    SCOPED_TRACE("KORVALE_BACKUP_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 20; ++round) {
        const std::string step = kSteps[random() % std::size(kSteps)];
        SCOPED_TRACE(std::to_string(round) + ": " + step);
        back_up(step);
        // Only this round's own remains are left: a temporary file when it
        // was killed inside a write, the ADIF file alone when killed
        // between the two files, one backup too many when killed before
        // its pruning.
        const Folder seen = look_at(logbook_folder());
        const bool inside_write = step == "adif_written" || step == "backup_written";
        const bool adif_alone = step == "adif_placed" || step == "backup_written";
        EXPECT_EQ(seen.partials, inside_write ? 1 : 0);
        EXPECT_EQ(seen.orphans, adif_alone ? 1 : 0);
        EXPECT_LE(seen.backups, static_cast<int>(kBackupsKept) + (step == "backup_placed" ? 1 : 0));
        EXPECT_EQ(seen.with_adif, seen.backups);
        EXPECT_EQ(seen.others, 0);
    }
    // At start nothing of a killed write is left; the next backup leaves
    // exactly the backups kept, each whole.
    back_up("adif_written");
    remove_device_backup_leftovers(backups(), device_);
    EXPECT_EQ(look_at(logbook_folder()).partials, 0);
    for (int i = 0; i < 3; ++i) back_up("none");
    back_up("backup_written");
    back_up("none");
    const Folder last = look_at(logbook_folder());
    EXPECT_EQ(last.partials, 0);
    EXPECT_EQ(last.orphans, 0);
    EXPECT_EQ(last.backups, static_cast<int>(kBackupsKept));
    EXPECT_EQ(last.with_adif, last.backups);
}

}  // namespace
}  // namespace korvale::backup
