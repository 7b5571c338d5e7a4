// restore_recovery through the request entry: a kit alone or with a backup
// makes the logbook again in an empty folder, and every refusal before the
// store is made leaves the folder and the secure storage untouched.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "backup/records.hpp"
#include "claim/claims.hpp"
#include "claim/links.hpp"
#include "composition/session_services.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/logbooks/backup.hpp"
#include "logbooks/write.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/support/fixture_db.hpp"
#include "store/support/logbook.hpp"
#include "support/claim_samples.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

namespace fs = std::filesystem;
using testing_support::full_error_of;

constexpr std::string_view kPassphrase = "correct horse battery";

// Holds an original logbook with a single contact, its kit and one backup, and restores into a
// separate folder. Each test gets its own set from SetUp, so it can restore, damage or add to them
// without touching another test.
class RestoreRecoveryArm : public testing::SessionTest {
public:
    void SetUp() override {
        SessionTest::SetUp();
        {
            // The contact is written before the backup is made, so the backup carries exactly one
            // event; the tests below count on that number. The inner scope closes this store
            // before the kit and the backup are made from the same logbook.
            auto s = open();
            logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(store::testing::sample_qso(0)), {});
        }
        handlers::export_recovery(session(), kit().string(), SecretBytes::from_text(kPassphrase));
        backup_file_ = back_up(session());
    }

    fs::path kit() const { return dir_.path() / "kit.json"; }
    fs::path target() const { return dir_.path() / "restored"; }

    // A forced backup pass of the session's logbook; the backup file written.
    fs::path back_up(session::Session& logbook) {
        // Starts from default settings with just the folder filled in, so each call sets up the
        // backup again in the same folder, whatever the logbook's settings held before.
        backup::Settings settings;
        settings.folder = (dir_.path() / "backups").string();
        fs::create_directories(*settings.folder);
        backup::write_backup_settings(logbook.data_folder(), settings);
        handlers::back_up_logbooks(logbook.data_folder(), handlers::open_logbook_sessions(logbook),
                                   handlers::BackupMode::forced);
        // The path of the written file is learned from the record the pass leaves in the settings.
        // A failed EXPECT does not stop the function, so an empty map gives an empty path here
        // rather than a read past its end.
        const auto records = backup::read_backup_settings(logbook.data_folder()).logbooks;
        EXPECT_EQ(records.size(), 1U);
        return records.empty() ? fs::path() : fs::path(records.begin()->second.file.value_or(""));
    }

    // Runs one restore in a session of its own on the target folder, and lets the request's error
    // pass through to the caller. An empty kit_file stands for the fixture's kit.
    json::Value restore(std::string_view passphrase, std::string name, std::optional<std::string> backup,
                        fs::path kit_file = {}) {
        composition::HandledSession fresh(target(), storage_.store);
        return run_request(fresh, requests::RestoreRecovery{(kit_file.empty() ? kit() : kit_file).string(),
                                                            SecretBytes::from_text(passphrase), std::move(name),
                                                            std::move(backup)});
    }

    // Uses the same identity store as restore(), because the keys of the restored logbook were put
    // there and not in the fixture's own store.
    store::Store open_restored() { return logbooks::open_store(target(), storage_.store); }
    // The context of the original logbook, which a restored one has to match to count as the same
    // logbook.
    store::Context context() {
        auto s = open();
        return store::require_context(s);
    }

protected:
    fs::path backup_file_;
    // Kept apart from identities_, which holds the original's keys, so its size counts just the
    // entries that restores have made.
    store::testing::MemoryIdentities storage_;
};

TEST_F(RestoreRecoveryArm, TheKitAloneGivesAnEmptyLogbookThatHoldsTheAuthority) {
    const json::Value reply = restore(kPassphrase, "  laptop \t", std::nullopt);
    ASSERT_NE(reply.find("logbook"), nullptr);
    store::Store s = open_restored();
    const auto identity = store::load_identity(s.connection);
    EXPECT_TRUE(identity.has_authority);
    EXPECT_EQ(identity.device.name, "laptop");
    // The device is a new one, but the restored logbook has the same context as the original.
    EXPECT_EQ(store::require_context(s), context());
    EXPECT_TRUE(store::check_secure_storage(s).secrets.authority_secret.has_value());
    EXPECT_EQ(storage_.backend->size(), 1U);
    store::Statement events(s.connection, "SELECT COUNT(*) FROM events");
    ASSERT_TRUE(events.step());
    // The original has one contact, yet nothing comes back: a kit by itself brings the authority
    // and no events.
    EXPECT_EQ(events.integer(0), 0);
}

// The backup is named by its .korvale file (as find_backups lists it) or by
// the ADIF file beside it.
TEST_F(RestoreRecoveryArm, TheBackupIsNamedByEitherOfItsFiles) {
    fs::path adif = backup_file_;
    adif.replace_extension(".adi");
    for (const fs::path& named : {backup_file_, adif}) {
        // Both names are tried from the same empty start. Without clearing the folder the second
        // restore would be refused, and without a new identity store the size checked below would
        // be 2 instead of 1.
        fs::remove_all(target());
        storage_ = {};
        restore(kPassphrase, "laptop", named.string());
        store::Store s = open_restored();
        store::Statement events(s.connection, "SELECT COUNT(*) FROM events");
        ASSERT_TRUE(events.step());
        // The one event is the contact written in SetUp.
        EXPECT_EQ(events.integer(0), 1) << named;
        EXPECT_TRUE(store::load_identity(s.connection).has_authority);
        EXPECT_EQ(storage_.backend->size(), 1U);
    }
}

// The claims and peer links a backup carries are checked and come back.
TEST_F(RestoreRecoveryArm, TheBackupsClaimsAndLinksComeBack) {
    // The row ids as they stand in the original, compared after the restore as whole sets, so a
    // lost row and an extra one both show.
    std::set<std::string> claims;
    std::set<std::string> links;
    {
        auto s = open();
        const Uuid contact = new_uuid_v4();
        logbooks::write_qso_change(s, contact, model::put_change(store::testing::sample_qso(1)), {});
        claim::issue_claim(s, contact, std::nullopt);
        claim::link_peer(s, testing_support::claims::public_of(testing_support::claims::kStranger), "Peer");
        claims = store::list_table_ids(s.connection, store::Table::claims);
        links = store::list_table_ids(s.connection, store::Table::links);
    }
    // A second backup is needed: backup_file_ was made in SetUp, before the claim and the link
    // existed.
    restore(kPassphrase, "laptop", back_up(session()).string());
    store::Store s = open_restored();
    EXPECT_EQ(store::list_table_ids(s.connection, store::Table::claims), claims);
    EXPECT_EQ(store::list_table_ids(s.connection, store::Table::links), links);
    // Equal ids show just that the rows are there; loading them shows that they can also be read
    // as a claim and a link in the restored logbook.
    EXPECT_EQ(claim::load_claims(s).size(), 1U);
    EXPECT_EQ(claim::load_peer_links(s).size(), 1U);
}

TEST_F(RestoreRecoveryArm, RefusalsLeaveNothingBehind) {
    // A kit of a format this version does not know.
    const fs::path strange_kit = dir_.path() / "strange.json";
    {
        std::string text = store::testing::file_bytes(kit());
        // The text searched for is 22 characters long and its replacement is too, so just the
        // digit after the slash changes and the rest of the kit stays as it was.
        text.replace(text.find("korvale.recovery-kit/1"), 22, "korvale.recovery-kit/9");
        std::ofstream(strange_kit, std::ios::binary) << text;
    }
    // One byte of the bundle changed.
    const fs::path edited = dir_.path() / "edited.korvale";
    {
        std::string bytes = store::testing::file_bytes(backup_file_);
        // Swaps the third byte from the end: ']' becomes '}', and anything else becomes ']'. The
        // byte therefore differs from the original whatever it was, while the file keeps its
        // length.
        bytes[bytes.size() - 3] = bytes[bytes.size() - 3] == ']' ? '}' : ']';
        std::ofstream(edited, std::ios::binary) << bytes;
    }
    // The backup of another logbook.
    store::testing::TempFolder other_dir;
    // The other logbook's keys go into the fixture's identity store, so storage_ stays empty for
    // the checks in the loop.
    logbooks::init_store(other_dir.path(), "other", true, identities_.store);
    composition::HandledSession other(other_dir.path(), identities_.store);
    const fs::path foreign = back_up(other);
    const fs::path missing = dir_.path() / "gone.korvale";

    struct Case {
        const char* name;
        std::string passphrase;
        std::string device;
        std::optional<std::string> backup;
        // Left empty, it makes restore() use the fixture's kit.
        fs::path kit;
        std::string error;
    };
    const Case cases[] = {
        {"wrong passphrase",
         "incorrect horse battery",
         "laptop",
         std::nullopt,
         {},
         "wrong passphrase, or this file has been altered since it was written"},
        {"wrong passphrase with a backup",
         "incorrect horse battery",
         "laptop",
         backup_file_.string(),
         {},
         "wrong passphrase, or this file has been altered since it was written"},
        {"unknown kit format", std::string(kPassphrase), "laptop", std::nullopt, strange_kit,
         "unknown recovery kit format korvale.recovery-kit/9"},
        {"no kit file", std::string(kPassphrase), "laptop", std::nullopt, dir_.path() / "none.json",
         "cannot read recovery kit " + (dir_.path() / "none.json").string() + ": No such file or directory"},
        {"changed backup",
         std::string(kPassphrase),
         "laptop",
         edited.string(),
         {},
         "The backup was changed outside korvale — it does not match its signature."},
        {"another logbook's backup",
         std::string(kPassphrase),
         "laptop",
         foreign.string(),
         {},
         "This backup is of another logbook."},
        {"no backup file",
         std::string(kPassphrase),
         "laptop",
         missing.string(),
         {},
         "Cannot read the backup " + missing.string() + ".: No such file or directory"},
        {"blank device name",
         std::string(kPassphrase),
         " \t ",
         std::nullopt,
         {},
         "device name must contain 1..64 bytes"},
        {"blank device name with a backup",
         std::string(kPassphrase),
         " ",
         backup_file_.string(),
         {},
         "device name must contain 1..64 bytes"},
    };
    // The target folder is removed before each case, but storage_ is not reset. An entry left by
    // one case would therefore fail that case and all those after it.
    for (const Case& c : cases) {
        fs::remove_all(target());
        const std::string error = full_error_of([&] { restore(c.passphrase, c.device, c.backup, c.kit); });
        EXPECT_EQ(error, c.error) << c.name;
        // The refusal must not repeat the passphrase that was typed, right or wrong.
        EXPECT_EQ(error.find(c.passphrase), std::string::npos) << c.name;
        // Either outcome is accepted: the folder was never made, or it was made and nothing is in
        // it.
        EXPECT_TRUE(!fs::exists(target()) || fs::is_empty(target())) << c.name;
        EXPECT_EQ(storage_.backend->size(), 0U) << c.name;
    }
}

// A folder that already holds a logbook keeps it, with or without a backup.
TEST_F(RestoreRecoveryArm, AnExistingLogbookIsNeverReplaced) {
    // The first restore succeeds and makes the logbook that the next two attempts run into, one
    // without a backup and one with it.
    restore(kPassphrase, "laptop", std::nullopt);
    const std::string before = store::testing::file_bytes(target() / "korvale.sqlite3");
    EXPECT_NE(full_error_of([&] { restore(kPassphrase, "laptop", std::nullopt); }), "no error");
    EXPECT_EQ(full_error_of([&] { restore(kPassphrase, "laptop", backup_file_.string()); }),
              "existing SQLite profile; preserve it and use a new data directory");
    // The database is compared byte for byte, so even a write that left the same contacts would
    // show.
    EXPECT_EQ(store::testing::file_bytes(target() / "korvale.sqlite3"), before);
    // The one entry is from the first restore; the two refused attempts added none.
    EXPECT_EQ(storage_.backend->size(), 1U);
}

}  // namespace
}  // namespace korvale::dispatch
