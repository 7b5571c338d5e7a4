/*
 * Checks that restore_store builds a working logbook from an exported bundle, and that a refused
 * or failed attempt cleans up after itself. The fixture makes a source logbook, exports it and
 * lets it go; the tests hand the bundle to restore_store with the same collection id and authority
 * secret. Source and restored identities live in separate storages, so counting the second one's
 * entries shows whether a restore left a secret behind. The failure cases take fresh storage each
 * round and compare the error text, the names in the folder and that count.
 */
#include "logbooks/restore.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/files.hpp"
#include "crypto/keys.hpp"
#include "logbooks/write.hpp"
#include "store/export.hpp"
#include "store/schema.hpp"
#include "store/support/errors.hpp"
#include "store/support/fixture_db.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::logbooks {
namespace {

namespace fs = std::filesystem;
using store::testing::full_error_of;
using store::testing::sample_qso;

// directory_iterator throws when the folder is missing, so a comparison with an empty set also
// demands that the folder exists.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
    return out;
}

// Secure storage that, while the new identity is stored, lets another
// writer put a database in the target folder.
class PlantingStore : public platform::IdentityStore {
public:
    PlantingStore(std::shared_ptr<platform::IdentityStore> inner, fs::path file)
        : inner_(std::move(inner)), file_(std::move(file)) {}
    // The entry is stored first and the file written after it, so the restore meets the foreign
    // database when it already has an identity to take back.
    void create(const Uuid& id, ByteView secret) override {
        inner_->create(id, secret);
        files::write_synced(file_, "someone else's logbook");
    }
    SecretBytes load(const Uuid& id) override { return inner_->load(id); }
    void remove(const Uuid& id) override { inner_->remove(id); }

private:
    std::shared_ptr<platform::IdentityStore> inner_;
    fs::path file_;
};

class Restore : public ::testing::Test {
protected:
    void SetUp() override {
        authority_ = crypto::generate_secret_hex();
        collection_ = new_uuid_v4();
        store::Store source = create_store(dir_ / "source", "shack", kit(), source_storage_.store).first;
        contact_ = new_uuid_v4();
        // This change names no heads, while the correction below names the head it replaces.
        // Taking first_ out of a copy of the bundle leaves the correction pointing at an event
        // that is not there.
        first_ = write_qso_change(source, contact_, model::put_change(sample_qso(0)), {});
        auto corrected = sample_qso(0);
        corrected.call = "OK1AAA";
        const auto heads = load_qso_view(source, contact_).variants;
        write_qso_change(source, contact_, model::put_change(corrected), {heads.at(0).head});
        bundle_ = store::export_bundle(source.connection);
    }

    NewCollection kit() const { return NewCollection{collection_, SecretBytes::from_text(authority_)}; }
    fs::path target() const { return dir_ / "logbooks" / "restored"; }
    // Reads storage_.backend at the time of the call, so it follows a backend that a test puts in
    // later.
    std::size_t entries() const { return storage_.backend->size(); }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities source_storage_;
    store::testing::MemoryIdentities storage_;
    std::string authority_;
    Uuid collection_;
    Uuid contact_;
    store::SignedEvent first_;
    store::Bundle bundle_;
};

TEST_F(Restore, BuildsTheWholeLogbookAndMovesItIntoPlace) {
    restore_store(target(), "laptop", kit(), bundle_, storage_.store);
    EXPECT_EQ(names_in(target()), std::set<std::string>{"korvale.sqlite3"});
    EXPECT_EQ(entries(), 1u);
    // Left in rollback-journal mode: the file header's version bytes are 1.
    const std::string head = store::testing::file_bytes(target() / "korvale.sqlite3").substr(18, 2);
    // Offsets 18 and 19 of an SQLite file hold its write and read format versions: 1 for a
    // rollback journal, 2 for write-ahead logging. They are read before open_store, since an
    // opening may change the journal mode.
    EXPECT_EQ(head, std::string("\x01\x01", 2));

    store::Store restored = open_store(target(), storage_.store);
    EXPECT_EQ(store::read_user_version(restored.connection), store::kSchemaVersion);
    const crypto::PublicIdentity identity = store::load_identity(restored.connection);
    EXPECT_TRUE(identity.has_authority);
    EXPECT_EQ(identity.device.name, "laptop");
    EXPECT_EQ(store::load_context(restored.connection).collection, collection_);
    EXPECT_EQ(load_qso_view(restored, contact_).variants.at(0).change.contact()->call, "OK1AAA");
    const store::Bundle back = store::export_bundle(restored.connection);
    EXPECT_EQ(back.events.size(), bundle_.events.size());
    // The source's grants come back and one is added for the new device: 1 grant in the bundle
    // gives 2 here.
    EXPECT_EQ(back.grants.size(), bundle_.grants.size() + 1);
    // The new device writes under the restored authority.
    write_qso_change(restored, new_uuid_v4(), model::put_change(sample_qso(1)), {});
}

TEST_F(Restore, AnyProfileFileInTheFolderIsKept) {
    for (const char* name :
         {"korvale.sqlite3", "korvale.sqlite3-wal", "korvale.sqlite3-shm", "korvale.sqlite3-journal"}) {
        // A folder for each name makes that one file the sole cause of the refusal.
        const fs::path folder = dir_ / "occupied" / name;
        fs::create_directories(folder);
        files::write_synced(folder / name, "kept");
        EXPECT_EQ(full_error_of([&] { restore_store(folder, "laptop", kit(), bundle_, storage_.store); }),
                  "existing SQLite profile; preserve it and use a new data directory")
            << name;
        EXPECT_EQ(names_in(folder), std::set<std::string>{name});
        EXPECT_EQ(store::testing::file_bytes(folder / name), "kept");
    }
    EXPECT_EQ(entries(), 0u);
}

// Every failure leaves the target as it was, the working folder gone, and
// no secure-storage entry unless its removal failed, which the error names.
TEST_F(Restore, AFailedRestoreLeavesNothingBehind) {
    store::Bundle gap = bundle_;
    std::erase(gap.events, first_);
    const fs::path planted = target() / "korvale.sqlite3";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string name_of_device;
        const store::Bundle* bundle;
        std::string error;  // a regular expression
        std::set<std::string> left;
        // Secure-storage entries expected afterwards: 1 only where the removal is made to fail.
        std::size_t entries;
    };
    // The arrange lambdas hold this variable by reference, and the loop points it at the round's
    // new backend before calling them, so a fault lands on the storage the restore is about to
    // use.
    auto backend = storage_.backend;
    // The planting case has to stay last: each round clears the target first, and the check after
    // the loop reads the planted file. The name of 65 bytes is one past the limit of 64.
    const Case cases[] = {
        {"bundle that cannot be applied", [] {}, "laptop", &gap, "missing previous event; retry complete sync", {}, 0},
        {"entry that cannot be removed",
         [&] { backend->set_erase_fails(true); },
         "laptop",
         &gap,
         "restoration failed; remove orphan secure-storage entry [0-9a-f-]{36}: "
         "missing previous event; retry complete sync",
         {},
         1},
        {"device name of 65 bytes",
         [] {},
         std::string(65, 'a'),
         &bundle_,
         "device name must contain 1..64 bytes",
         {},
         0},
        {"secure storage refusing the entry", [&] { backend->set_write_fails(true); }, "laptop", &bundle_, ".+", {}, 0},
        {"secure storage crashing", [&] { backend->throw_on_next_operation(); }, "laptop", &bundle_, ".+", {}, 0},
        {"a database appearing meanwhile",
         [] {},
         "laptop",
         &bundle_,
         "cannot move .* already exists",
         {"korvale.sqlite3"},
         0},
    };
    for (const Case& c : cases) {
        fs::remove_all(target());
        // A lock of its own: a crashing operation poisons the lock it holds.
        storage_.backend = std::make_shared<platform::MemoryCredentialBackend>();
        storage_.store = platform::make_identity_store(
            storage_.backend, std::make_shared<platform::SecureStorageLock>(std::string("secure storage lock failed")));
        backend = storage_.backend;
        c.arrange();
        std::shared_ptr<platform::IdentityStore> identities = storage_.store;
        // The wrapper sits on this round's storage, so entries() still sees the identity being
        // stored and taken back.
        if (c.left.contains("korvale.sqlite3")) identities = std::make_shared<PlantingStore>(storage_.store, planted);
        const std::string error =
            full_error_of([&] { restore_store(target(), c.name_of_device, kit(), *c.bundle, identities); });
        // regex_match compares the whole text, so a spelled-out pattern must cover the message
        // from end to end; [0-9a-f-]{36} takes the entry's id, which is new each time.
        EXPECT_TRUE(std::regex_match(error, std::regex(c.error))) << c.name << ": " << error;
        EXPECT_EQ(names_in(target()), c.left) << c.name;
        backend->set_erase_fails(false);
        EXPECT_EQ(entries(), c.entries) << c.name;
    }
    EXPECT_EQ(store::testing::file_bytes(planted), "someone else's logbook");
}

}  // namespace
}  // namespace korvale::logbooks
