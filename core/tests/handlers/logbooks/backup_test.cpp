// Backups of a founded logbook: the files a pass writes, the pruning, the
// checks of a written backup, discovery and the status view.
#include <gtest/gtest.h>

#include <fstream>

#include "backup/check.hpp"
#include "backup/records.hpp"
#include "composition/support/session_fixture.hpp"
#include "handlers/logbooks/backup.hpp"
#include "store/authorize.hpp"
#include "support/error_of.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;
using testing_support::error_of;

class BackupTest : public testing::SessionTest {
public:
    fs::path backups() const { return dir_.path() / "backups"; }
    void choose_folder() {
        fs::create_directories(backups());
        backup::Settings settings;
        settings.folder = backups().string();
        backup::write_backup_settings(session().data_folder(), settings);
    }
    void pass(std::int64_t seconds, handlers::BackupMode mode = handlers::BackupMode::forced) {
        clock_.set(UtcTime{seconds, 5});
        handlers::back_up_logbooks(session().data_folder(), handlers::open_logbook_sessions(session()), mode, clock_);
    }
    backup::Record record() {
        auto settings = backup::read_backup_settings(session().data_folder());
        EXPECT_EQ(settings.logbooks.size(), 1U);
        return settings.logbooks.begin()->second;
    }
    store::Context context() {
        auto s = open();
        return store::require_context(s);
    }
    std::vector<fs::path> files_in(const fs::path& folder) {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

protected:
    FixedClock clock_{UtcTime{}};
};

TEST_F(BackupTest, AForcedPassNeedsAFolder) {
    EXPECT_EQ(error_of([&] { pass(1'700'000'000); }), "Choose the backup folder first.");
    pass(1'700'000'000, handlers::BackupMode::periodic);  // does nothing
    EXPECT_FALSE(fs::exists(session().data_folder() / "backup.json"));
}

TEST_F(BackupTest, APassWritesASignedBackupThatChecks) {
    choose_folder();
    pass(1'700'000'000);
    const auto r = record();
    ASSERT_TRUE(r.file.has_value()) << r.error.value_or("");
    EXPECT_EQ(r.at, 1'700'000'000);
    EXPECT_EQ(r.error, std::nullopt);
    const fs::path file = *r.file;
    // korvale / device--id / logbook--collection / stem.korvale
    EXPECT_EQ(file.parent_path().parent_path().parent_path().parent_path(), backups());
    EXPECT_EQ(file.parent_path().parent_path().parent_path().filename(), "korvale");
    EXPECT_TRUE(file.parent_path().filename().string().ends_with("--" + context().collection.to_string()));
    EXPECT_TRUE(file.filename().string().starts_with("2023-11-14 22-13-20.000000005--"));
    fs::path adif = file;
    adif.replace_extension(".adi");
    EXPECT_TRUE(fs::exists(adif));

    const auto report = backup::check_backup_file(file, context());
    EXPECT_EQ(report.created_at, 1'700'000'000);
    EXPECT_EQ(report.adif, true);
    EXPECT_TRUE(
        json::write_compact(json::to_value(report)).starts_with("{\"adif\":true,\"contacts\":0,\"created_at\":"));

    // One byte changed in the bundle; another logbook; the ADIF file gone.
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const fs::path edited = file.parent_path() / "edited.korvale";
    std::string changed = bytes;
    changed[changed.size() - 3] = changed[changed.size() - 3] == ']' ? '}' : ']';
    std::ofstream(edited, std::ios::binary) << changed;
    EXPECT_EQ(error_of([&] { backup::check_backup_file(edited, context()); }),
              "The backup was changed outside korvale — it does not match its signature.");
    store::Context other = context();
    other.collection = new_uuid_v4();
    EXPECT_EQ(error_of([&] { backup::check_backup_file(file, other); }), "This backup is of another logbook.");
    std::ofstream(file.parent_path() / "flat.korvale") << "no line feed";
    EXPECT_EQ(error_of([&] { backup::check_backup_file(file.parent_path() / "flat.korvale", context()); }),
              "This is not a korvale backup.");
    fs::remove(adif);
    EXPECT_EQ(backup::check_backup_file(file, context()).adif, std::nullopt);
}

TEST_F(BackupTest, TheFoldersItMakesAreTheOperatorsAlone) {
    choose_folder();
    pass(1'700'000'000);
    const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(folder()), fs::perms::owner_all);
    // The chosen folder is the operator's; what korvale makes inside it is private.
    for (fs::path p = fs::path(*record().file).parent_path(); p != backups(); p = p.parent_path())
        EXPECT_EQ(mode(p), fs::perms::owner_all) << p;
}

TEST_F(BackupTest, KeepsThreeBackupsAndNeverTheNewestOneLost) {
    choose_folder();
    pass(1'700'000'000);
    const fs::path folder = fs::path(*record().file).parent_path();
    std::ofstream(folder / "0000-other-device.korvale") << "{}\n";
    std::ofstream(folder / "0000-other-device.adi") << "x";
    pass(1'700'000'100);
    pass(1'700'000'200);
    pass(1'700'000'300);
    // Three own backups and their ADIF files, the foreign pair untouched.
    auto names = files_in(folder);
    EXPECT_EQ(names.size(), 8U);
    EXPECT_EQ(names[0], "0000-other-device.adi");
    EXPECT_TRUE(names[2].string().starts_with("2023-11-14 22-15-00"));

    // The clock set back a day: the new backup sorts first by name, yet it
    // is the one recorded, and it stays.
    pass(1'699'900'000);
    const auto r = record();
    ASSERT_TRUE(r.file.has_value());
    EXPECT_TRUE(fs::exists(*r.file));
    EXPECT_EQ(files_in(folder).size(), 8U);

    const auto found = backup::find_backups(backups());
    ASSERT_EQ(found.size(), 3U);
    EXPECT_EQ(found[0].created_at, 1'700'000'300);
    EXPECT_EQ(found[2].created_at, 1'699'900'000);
    EXPECT_TRUE(backup::find_backups(backups() / "korvale" / "missing").empty());
}

// At start, what backups killed in an earlier run left goes: this device's
// temporary files and lone ADIF files, in each of its logbook folders.
// Another device's folder, and names korvale never writes, stay.
TEST_F(BackupTest, AtStartWhatKilledBackupsLeftGoes) {
    choose_folder();
    pass(1'700'000'000);
    const fs::path folder = fs::path(*record().file).parent_path();
    const fs::path other = backups() / "korvale" / ("rig--" + new_uuid_v4().to_string()) / "log";
    fs::create_directories(other);
    const std::string lone = "2023-11-14 22-13-21.000000000--" + new_uuid_v4().to_string() + ".adi";
    for (const auto& name : {std::string(".korvale-a1B2c3.partial"), lone, std::string(".korvale-a1B2c3d.partial"),
                             std::string("notes.adi")})
        std::ofstream(folder / name) << "x";
    std::ofstream(other / ".korvale-a1B2c3.partial") << "x";
    const auto before = files_in(folder);

    clear_backup_leftovers_of(session().data_folder(), open_logbook_sessions(session()));
    auto expected = before;
    std::erase_if(expected, [&](const fs::path& p) { return p == ".korvale-a1B2c3.partial" || p == lone; });
    EXPECT_EQ(files_in(folder), expected);
    EXPECT_EQ(expected.size(), before.size() - 2);
    EXPECT_TRUE(fs::exists(other / ".korvale-a1B2c3.partial"));
}

TEST_F(BackupTest, PeriodicPassesWaitForAChangeAndAnHour) {
    choose_folder();
    pass(1'700'000'000);
    const auto first = record();
    pass(1'700'090'000, handlers::BackupMode::periodic);  // unchanged: nothing new
    EXPECT_EQ(record().file, first.file);
    pass(1'700'090'000, handlers::BackupMode::at_exit);
    EXPECT_EQ(record().file, first.file);

    // The folder gone: the error is kept beside the last good backup.
    fs::rename(backups(), dir_.path() / "unplugged");
    pass(1'700'090'100);
    const auto failed = record();
    EXPECT_EQ(failed.file, first.file);
    EXPECT_EQ(failed.at, first.at);
    EXPECT_TRUE(failed.missing);
    EXPECT_EQ(failed.error, "The backup folder " + backups().string() + " is not available — is the disk connected?");
}

TEST_F(BackupTest, StatusShowsTheFolderAndEachLogbook) {
    auto empty = handlers::backup_status(session());
    EXPECT_EQ(empty.folder, std::nullopt);
    ASSERT_EQ(empty.logbooks.size(), 1U);
    EXPECT_EQ(empty.logbooks[0].at, std::nullopt);
    EXPECT_TRUE(empty.logbooks[0].holds_key);
    EXPECT_FALSE(empty.logbooks[0].kit);
    std::ofstream(session().data_folder() / "backup.json") << "not json";
    EXPECT_EQ(handlers::backup_status(session()), empty);

    fs::create_directories(backups());
    const auto status = handlers::set_backup_folder(session(), "  " + backups().string() + " ");
    EXPECT_EQ(status.folder, backups().string());
    EXPECT_TRUE(status.logbooks[0].file.has_value());
    EXPECT_EQ(error_of([&] { handlers::set_backup_folder(session(), "/nonexistent/folder"); }),
              "There is no such folder: /nonexistent/folder");
    EXPECT_EQ(handlers::set_backup_folder(session(), "   ").folder, std::nullopt);

    // A recovery kit: made once, recorded, never overwritten.
    const auto kit = dir_.path() / "kit.json";
    const auto header =
        handlers::export_recovery(session(), kit.string(), SecretBytes::from_text("a passphrase of length"));
    EXPECT_TRUE(handlers::backup_status(session()).logbooks[0].kit);
    EXPECT_EQ(json::to_compact(handlers::inspect_recovery(kit.string())), json::to_compact(header));
    EXPECT_TRUE(
        error_of([&] {
            handlers::export_recovery(session(), kit.string(), SecretBytes::from_text("a passphrase of length"));
        })
            .ends_with(
                "recovery kits are never overwritten, because the file already there may be the only copy of another key"));
}

TEST_F(BackupTest, CheckBackupNeedsARecordedBackup) {
    EXPECT_EQ(error_of([&] { handlers::check_backup(session(), context().collection); }),
              "This logbook has no backup yet.");
    choose_folder();
    pass(1'700'000'000);
    EXPECT_EQ(handlers::check_backup(session(), context().collection).created_at, 1'700'000'000);
}

}  // namespace
}  // namespace korvale::handlers
