// A logbook lost with its machine and made again from its recovery kit, in
// a real Secret Service: founded with contacts in one data folder, backed up
// and its kit made, then restored from the kit with and without the backup
// into fresh data folders through the registry. The restored logbook holds
// the same state as the original once the two have exchanged what each
// lacks, its keys are in the secure storage again, and a failed restore
// leaves no entry there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "base/files.hpp"
#include "composition/session_services.hpp"
#include "dispatch/dispatch.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/registry.hpp"
#include "logbooks/write.hpp"
#include "session/session.hpp"
#include "store/authorize.hpp"
#include "store/export.hpp"
#include "store/support/fixture_db.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "support/secret_service.hpp"

namespace korvale::dispatch {
namespace {

namespace fs = std::filesystem;
using testing_support::full_error_of;

constexpr std::string_view kPassphrase = "a lighthouse on the hill";

SecretBytes passphrase() { return SecretBytes::from_text(kPassphrase); }

bool entry_is_gone(const Uuid& secret_id) {
    return platform::secret_service_backend()->read(platform::identity_entry(secret_id)).outcome ==
           platform::CredentialBackend::Outcome::missing;
}

// Every file below folder, read whole.
std::vector<std::pair<fs::path, std::string>> files_below(const fs::path& folder) {
    std::vector<std::pair<fs::path, std::string>> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) out.emplace_back(entry.path(), store::testing::file_bytes(entry.path()));
    return out;
}

// The system's secure storage, recording the entries made through it; a
// test can have a database planted in a folder as soon as the entry is made,
// or have the entry read back altered.
class RecordingStore : public platform::IdentityStore {
public:
    explicit RecordingStore(std::shared_ptr<platform::IdentityStore> inner) : inner_(std::move(inner)) {}
    void create(const Uuid& id, ByteView secret) override {
        inner_->create(id, secret);
        created.push_back(id);
        if (!plant.empty()) files::write_synced(plant, "someone else's logbook");
    }
    SecretBytes load(const Uuid& id) override {
        SecretBytes bytes = inner_->load(id);
        if (!damage) return bytes;
        std::string text(bytes.text());
        text.back() = text.back() == '0' ? '1' : '0';
        return SecretBytes::from_text(text);
    }
    void remove(const Uuid& id) override { inner_->remove(id); }

    std::vector<Uuid> created;
    fs::path plant;
    bool damage = false;

private:
    std::shared_ptr<platform::IdentityStore> inner_;
};

class RecoveryRoundTrip : public testing_support::SecretServiceTest {
protected:
    void TearDown() override {
        for (const Uuid& id : made_) identities_->remove(id);
    }

    std::unique_ptr<logbooks::LogbookRegistry> open_data_folder(const fs::path& folder) {
        return logbooks::open_logbooks(folder, std::make_shared<composition::SessionServices>(identities_));
    }
    void remember_identity(session::Session& session) {
        store::Store s = session::open_joined_store(session);
        made_.push_back(store::load_identity(s.connection).secret_id);
    }

    store::testing::TempFolder dir_;
    std::shared_ptr<platform::IdentityStore> identities_ = platform::system_identity_store();
    std::vector<Uuid> made_;
};

TEST_F(RecoveryRoundTrip, TheKitMakesTheLogbookAgainWithAndWithoutTheBackup) {
    // Data folder A: a founded logbook with contacts, its backup and its kit.
    const auto home = open_data_folder(dir_ / "A");
    const auto original = session::as_session(home->active_logbook());
    run_request(*original, requests::Init{"shack", false, "Home log", false});
    remember_identity(*original);
    {
        store::Store s = session::open_joined_store(*original);
        for (int n = 0; n < 5; ++n)
            logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(store::testing::sample_qso(n)), {});
    }
    const fs::path backups = dir_ / "backups";
    fs::create_directories(backups);
    run_request(*original, requests::SetBackupFolder{backups.string()});
    const json::Value found = run_request(*original, requests::FindBackups{backups.string()});
    ASSERT_TRUE(found.is_array());
    ASSERT_EQ(found.items().size(), 1U);
    const std::string backup_file = found.items()[0].find("file")->as_string();
    const fs::path kit = dir_ / "kit" / "home-log.json";
    run_request(*original, requests::ExportRecovery{kit.string(), passphrase()});

    store::Store source = session::open_joined_store(*original);
    const std::string authority_secret(store::check_secure_storage(source).secrets.authority_secret.value().text());
    const store::Bundle backed_up = store::export_bundle(source.connection);

    struct Way {
        const char* name;
        std::optional<std::string> backup;
        std::optional<std::string> logbook;
    };
    const Way ways[] = {{"with the backup", backup_file, "Home log"}, {"kit alone", std::nullopt, std::nullopt}};
    int folder = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const fs::path data = dir_ / ("B" + std::to_string(++folder));
        const auto registry = open_data_folder(data);
        const auto restored = session::as_session(registry->active_logbook());
        const json::Value reply =
            run_request(*restored, requests::RestoreRecovery{kit.string(), passphrase(), " laptop ", way.backup});
        remember_identity(*restored);
        const auto listed = registry->describe_logbooks();
        ASSERT_EQ(listed.size(), 1U);
        if (way.logbook) {
            EXPECT_EQ(listed[0].name, way.logbook);
            EXPECT_EQ(*reply.find("logbook"), json::Value(*way.logbook));
        }

        // This device's keys, the authority's among them, are back in the
        // secure storage and match the restored profile.
        store::Store copy = session::open_joined_store(*restored);
        const auto identity = store::load_identity(copy.connection);
        EXPECT_TRUE(identity.has_authority);
        EXPECT_EQ(identity.device.name, "laptop");
        const auto keys = store::check_secure_storage(copy);
        ASSERT_TRUE(keys.secrets.authority_secret.has_value());
        EXPECT_EQ(keys.secrets.authority_secret->text(), authority_secret);
        EXPECT_NO_THROW(identities_->load(identity.secret_id));

        // With the backup everything came back: the restored logbook holds
        // the original's records and its own grant besides.
        store::Bundle mine = store::export_bundle(copy.connection);
        if (way.backup) {
            EXPECT_EQ(mine.events, backed_up.events);
            EXPECT_EQ(mine.settings, backed_up.settings);
            EXPECT_EQ(mine.grants.size(), backed_up.grants.size() + 1);
            for (const auto& grant : backed_up.grants)
                EXPECT_NE(std::find(mine.grants.begin(), mine.grants.end(), grant), mine.grants.end());
        } else {
            EXPECT_TRUE(mine.events.empty());
            logbooks::import_bundle(copy, store::export_bundle(source.connection));
        }
        // The original admits the restored device as its authority signed it.
        logbooks::import_bundle(source, std::move(mine));
        EXPECT_EQ(logbooks::sync_state_hash(copy), logbooks::sync_state_hash(source));

        // Neither the passphrase nor the authority secret is in a file.
        for (const auto& [path, bytes] : files_below(data)) {
            EXPECT_EQ(bytes.find(kPassphrase), std::string::npos) << path;
            EXPECT_EQ(bytes.find(authority_secret), std::string::npos) << path;
        }
        registry->close_logbooks();
    }
    const std::string kit_text = store::testing::file_bytes(kit);
    EXPECT_EQ(kit_text.find(kPassphrase), std::string::npos);
    EXPECT_EQ(kit_text.find(authority_secret), std::string::npos);
    home->close_logbooks();
}

// Failures at each step of the request: before the kit is open nothing is
// stored; once the store has made its entry, a failure removes it again.
TEST_F(RecoveryRoundTrip, AFailedRestoreLeavesNoEntryInTheSecureStorage) {
    const fs::path book = dir_ / "A";
    composition::HandledSession original(book, identities_);
    run_request(original, requests::Init{"shack", false, "Home log", false});
    remember_identity(original);
    const fs::path kit = dir_ / "kit.json";
    run_request(original, requests::ExportRecovery{kit.string(), passphrase()});
    const fs::path backups = dir_ / "backups";
    fs::create_directories(backups);
    run_request(original, requests::SetBackupFolder{backups.string()});
    const std::string backup_file =
        run_request(original, requests::FindBackups{backups.string()}).items().at(0).find("file")->as_string();

    struct Case {
        const char* name;
        std::string passphrase;
        std::optional<std::string> backup;
        std::function<void(RecordingStore&, const fs::path&)> arrange;
        std::string error;  // the start of the full text
        std::size_t entries_made;
    };
    const auto nothing = [](RecordingStore&, const fs::path&) {};
    const Case cases[] = {
        {"wrong passphrase", "a lighthouse on the hull", backup_file, nothing,
         "wrong passphrase, or this file has been altered since it was written", 0},
        {"a database appearing during the restore", std::string(kPassphrase), backup_file,
         [](RecordingStore& s, const fs::path& target) { s.plant = target / "korvale.sqlite3"; }, "cannot move ", 1},
        {"the new entry read back altered", std::string(kPassphrase), std::nullopt,
         [](RecordingStore& s, const fs::path&) { s.damage = true; }, "", 1},
        {"the new entry read back altered, with the backup", std::string(kPassphrase), backup_file,
         [](RecordingStore& s, const fs::path&) { s.damage = true; }, "", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir_ / ("T" + std::to_string(++n));
        auto recording = std::make_shared<RecordingStore>(identities_);
        c.arrange(*recording, target);
        composition::HandledSession fresh(target, recording);
        const std::string error = full_error_of([&] {
            run_request(fresh, requests::RestoreRecovery{kit.string(), SecretBytes::from_text(c.passphrase), "laptop",
                                                         c.backup});
        });
        EXPECT_NE(error, "no error");
        EXPECT_TRUE(error.starts_with(c.error)) << error;
        EXPECT_EQ(error.find(kPassphrase), std::string::npos);
        ASSERT_EQ(recording->created.size(), c.entries_made);
        for (const Uuid& id : recording->created) EXPECT_TRUE(entry_is_gone(id)) << id.to_string();
        if (recording->plant.empty()) {
            EXPECT_FALSE(fs::exists(target / "korvale.sqlite3"));
        }
    }
}

}  // namespace
}  // namespace korvale::dispatch
