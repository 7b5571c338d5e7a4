// Backups of a founded logbook: the files a pass writes, the pruning, the
// checks of a written backup, discovery and the status view.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include "backup/attempt.hpp"
#include "backup/check.hpp"
#include "backup/make.hpp"
#include "backup/records.hpp"
#include "composition/support/session_fixture.hpp"
#include "handlers/logbooks/backup.hpp"
#include "store/authorize.hpp"
#include "store/settings.hpp"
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

// Copies of a backup the operator keeps in the backup folder under names of
// their own (one of them shaped as korvale's names but for another second)
// are theirs: no later backup removes them, and they never count among the
// three kept, whichever way their names sort. The status and "Check backup"
// name korvale's newest backup; the search lists the copies too, since each
// is a whole backup the operator may restore from.
TEST_F(BackupTest, TheOperatorsCopiesStayBesideThreeOwnBackups) {
    choose_folder();
    pass(1'700'000'000);
    const fs::path first = *record().file;
    const fs::path folder = first.parent_path();
    const std::vector<std::string> copies = {"0-before-contest", "zz-keep", "before-contest",
                                             "2030-01-01 00-00-00.000000000--" + new_uuid_v4().to_string()};
    for (const std::string& name : copies) {
        fs::copy_file(first, folder / (name + ".korvale"));
        fs::copy_file(fs::path(first).replace_extension(".adi"), folder / (name + ".adi"));
    }
    for (const std::int64_t seconds : {1'700'000'100, 1'700'000'200, 1'700'000'300, 1'700'000'400}) pass(seconds);

    std::vector<fs::path> own;
    for (const fs::path& name : files_in(folder)) {
        const std::string text = name.string();
        if (std::find_if(copies.begin(), copies.end(), [&](const std::string& c) { return text.starts_with(c); }) ==
            copies.end())
            own.push_back(name);
    }
    for (const std::string& name : copies) {
        EXPECT_TRUE(fs::exists(folder / (name + ".korvale"))) << name;
        EXPECT_TRUE(fs::exists(folder / (name + ".adi"))) << name;
    }
    ASSERT_EQ(own.size(), 6U);
    EXPECT_TRUE(own[0].string().starts_with("2023-11-14 22-16-40"));
    EXPECT_TRUE(own[2].string().starts_with("2023-11-14 22-18-20"));
    EXPECT_TRUE(own[4].string().starts_with("2023-11-14 22-20-00"));

    const auto status = handlers::backup_status(session());
    EXPECT_EQ(status.logbooks[0].file, record().file);
    EXPECT_TRUE(fs::path(*status.logbooks[0].file).filename().string().starts_with("2023-11-14 22-20-00"));
    EXPECT_EQ(handlers::check_backup(session(), context().collection).created_at, 1'700'000'400);
    // The recorded backup gone, the status falls back to korvale's newest,
    // never to a copy that sorts after it.
    fs::remove(*record().file);
    EXPECT_TRUE(fs::path(*handlers::backup_status(session()).logbooks[0].file)
                    .filename()
                    .string()
                    .starts_with("2023-11-14 22-18-20"));
    EXPECT_EQ(handlers::check_backup(session(), context().collection).created_at, 1'700'000'300);
    EXPECT_EQ(backup::find_backups(backups()).size(), 2U + copies.size());
}

// At start, and before each backup, only what korvale's own attempts that
// died left goes, each known by its record: the lone ADIF file of an
// attempt stopped between its two files. What the operator keeps there
// stays, whatever its name: a backup's ADIF file whose backup file was
// removed, backup-named files in a folder of their own inside the device
// folder or reached through a symbolic link, temporary-named files that no
// record names, and another device's folder.
TEST_F(BackupTest, SweepsRemoveOnlyWhatTheirOwnDeadAttemptsLeft) {
    choose_folder();
    pass(1'700'000'000);
    const fs::path folder = fs::path(*record().file).parent_path();
    const fs::path device_folder = folder.parent_path();
    const auto stem = [] { return "2023-11-14 22-13-21.000000000--" + new_uuid_v4().to_string(); };
    const auto plant = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
        return file;
    };
    std::vector<fs::path> kept;
    // A backup's ADIF file kept after its backup file was removed.
    pass(1'700'000'100);
    fs::path removed = *record().file;
    fs::remove(removed);
    kept.push_back(removed.replace_extension(".adi"));
    // Copied in; a folder of the operator's; a symbolic link to one outside.
    kept.push_back(plant(folder / (stem() + ".adi")));
    kept.push_back(plant(folder / ".korvale-a1B2c3.partial"));
    kept.push_back(plant(device_folder / "my-archive" / (stem() + ".adi")));
    kept.push_back(plant(device_folder / "my-archive" / ".korvale-x9Y8z7.partial"));
    const fs::path outside = plant(dir_.path() / "outside" / (stem() + ".adi"));
    kept.push_back(outside);
    fs::create_directory_symlink(outside.parent_path(), device_folder / "linked");
    fs::create_directory_symlink(outside.parent_path(), folder / "linked");
    kept.push_back(
        plant(backups() / "korvale" / ("rig--" + new_uuid_v4().to_string()) / "log" / ".korvale-a1B2c3.partial"));

    // An attempt that died between its two files.
    fs::path lone;
    {
        store::Store s = open();
        EXPECT_FALSE(error_of([&] {
                         backup::write_backup(
                             s, backups(), store::logbook_display_name(s.connection), "<EOH>\n", 0, clock_,
                             [&](backup::BackupStep step) {
                                 if (step != backup::BackupStep::adif_placed) return;
                                 for (const auto& e : fs::directory_iterator(folder))
                                     if (e.path().extension() == ".adi" &&
                                         !fs::exists(fs::path(e.path()).replace_extension(".korvale")) &&
                                         std::find(kept.begin(), kept.end(), e.path()) == kept.end())
                                         lone = e.path();
                                 throw Error("stopped");
                             });
                     }).empty());
    }
    ASSERT_FALSE(lone.empty());

    clear_backup_leftovers_of(session().data_folder(), open_logbook_sessions(session()));
    EXPECT_FALSE(fs::exists(lone));
    pass(1'700'000'200);
    for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(outside.parent_path()));
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_FALSE(backup::is_attempt_name(e.path().filename().string())) << e.path();
}

// Another process's sweep, or its pruning, while an attempt is under way
// leaves the attempt's files alone; an attempt whose ADIF file is gone
// before it ends is not reported made.
TEST_F(BackupTest, AnAttemptUnderWayIsLeftAlone) {
    choose_folder();
    store::Store s = open();
    const std::string name = store::logbook_display_name(s.connection);
    const auto write = [&](std::int64_t seconds, const backup::BackupSteps& steps = {}) {
        clock_.set(UtcTime{seconds, 0});
        return backup::write_backup(s, backups(), name, "<EOH>\n", 0, clock_, steps);
    };
    const fs::path folder = fs::path(write(1'700'000'000).file).parent_path();
    const auto device = store::load_identity(s.connection).device.id;
    const auto collection = store::require_context(s).collection;
    const auto backups_in = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".korvale";
        return n;
    };

    // Sweeps at every step of an attempt.
    const auto sweep = [&](backup::BackupStep) {
        backup::remove_device_backup_leftovers(backups(), device, {collection});
    };
    const auto swept = write(1'700'000'100, sweep);
    EXPECT_EQ(swept.adif, true);

    // Newer backups in place while an older attempt has placed its file:
    // pruning by anyone else keeps the attempt's backup.
    write(1'700'000'300);
    write(1'700'000'400);
    write(1'700'000'500);
    const auto older = write(1'700'000'050, [&](backup::BackupStep step) {
        if (step == backup::BackupStep::backup_placed) backup::prune_backups(folder, collection, device, {});
    });
    EXPECT_EQ(older.adif, true);
    EXPECT_TRUE(fs::exists(older.file));
    EXPECT_EQ(backups_in(), static_cast<int>(backup::kBackupsKept));

    // The ADIF file gone before the backup file is placed.
    const std::string error = error_of([&] {
        write(1'700'000'600, [&](backup::BackupStep step) {
            if (step != backup::BackupStep::adif_placed) return;
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().extension() == ".adi" && !fs::exists(fs::path(e.path()).replace_extension(".korvale")))
                    fs::remove(e.path());
        });
    });
    EXPECT_TRUE(error.starts_with("The backup was not made: its ADIF file ")) << error;
    // Nor does its backup file stay, to be named or kept in a whole one's place.
    EXPECT_EQ(backups_in(), static_cast<int>(backup::kBackupsKept));
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() == ".korvale") {
            EXPECT_TRUE(fs::exists(fs::path(e.path()).replace_extension(".adi"))) << e.path();
        }
    }
}

// The record names the last backup a pass made; later backups that no
// pass recorded (killed before the settings were written, or made by
// another process) prune it away. The status and "Check backup" then name
// the newest backup that exists.
TEST_F(BackupTest, StatusAndCheckNameTheNewestExistingBackup) {
    choose_folder();
    pass(1'700'000'000);
    const fs::path recorded = *record().file;
    {
        store::Store s = open();
        const std::string name = store::logbook_display_name(s.connection);
        for (const std::int64_t seconds : {1'700'000'100, 1'700'000'200, 1'700'000'300}) {
            clock_.set(UtcTime{seconds, 0});
            backup::write_backup(s, backups(), name, "<EOH>\n", 7, clock_);
        }
    }
    ASSERT_FALSE(fs::exists(recorded));
    EXPECT_EQ(record().file, recorded.string());

    const auto status = handlers::backup_status(session());
    ASSERT_TRUE(status.logbooks[0].file.has_value());
    EXPECT_TRUE(fs::exists(*status.logbooks[0].file));
    EXPECT_TRUE(fs::path(*status.logbooks[0].file).filename().string().starts_with("2023-11-14 22-18-20"));
    EXPECT_EQ(status.logbooks[0].at, 1'700'000'300);
    EXPECT_EQ(status.logbooks[0].contacts, 7U);
    const auto checked = handlers::check_backup(session(), context().collection);
    EXPECT_EQ(checked.created_at, 1'700'000'300);
    EXPECT_EQ(checked.file, *status.logbooks[0].file);

    // A backup made with the clock set back is kept by pruning although its
    // name sorts oldest: the record names it, and so do the status and check.
    pass(1'600'000'000);
    const fs::path back = *record().file;
    ASSERT_TRUE(fs::exists(back));
    EXPECT_EQ(handlers::backup_status(session()).logbooks[0].file, back.string());
    EXPECT_EQ(handlers::check_backup(session(), context().collection).file, back.string());

    // Nothing left at all: the status names no file.
    for (const auto& e : fs::directory_iterator(recorded.parent_path())) fs::remove(e.path());
    EXPECT_EQ(handlers::backup_status(session()).logbooks[0].file, std::nullopt);
}

// A named pipe named as a backup in a logbook's backup folder would hold
// whatever opens it (pruning, with the backup lock held; the status; the
// search) until something writes into it. It is passed over.
TEST_F(BackupTest, ANamedPipeAmongTheBackupsHoldsNothingUp) {
    choose_folder();
    pass(1'700'000'000);
    const fs::path folder = fs::path(*record().file).parent_path();
    const fs::path pipe = folder / ("2023-11-14 22-13-21.000000000--" + new_uuid_v4().to_string() + ".korvale");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto done = std::async(std::launch::async, [&] {
        pass(1'700'000'100);
        handlers::backup_status(session());
        return backup::find_backups(backups()).size();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
    }
    const bool finished = done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    // A reader held in the pipe is let go, so that the test ends either way.
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    EXPECT_TRUE(finished);
    EXPECT_EQ(done.get(), 2U);
    EXPECT_EQ(record().at, 1'700'000'100);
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
