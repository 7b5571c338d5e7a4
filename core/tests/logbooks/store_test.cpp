/*
 * Tests the life of a logbook on disk: creating it, opening it, migrating it from earlier schema
 * versions and running one-time steps after an opening. The CreateStore fixture works in a folder
 * that does not exist yet, while OpenStore puts files of its own making where the database
 * belongs. Secure storage is held in memory and can be told to fail, so a test can compare the
 * files, the stored entries and the error text after a fault. Two themes run through the cases: a
 * refusal names its cause, and files already present keep their bytes.
 */
#include "logbooks/store.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "base/messages.hpp"
#include "crypto/envelope.hpp"
#include "crypto/identity.hpp"
#include "crypto/keys.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/schema.hpp"
#include "store/support/count.hpp"
#include "store/support/errors.hpp"
#include "store/support/fixture_db.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/another_program.hpp"

namespace korvale::logbooks {
namespace {

using namespace store;

namespace fs = std::filesystem;
using store::testing::count;
using store::testing::full_error_of;
using store::testing::MemoryIdentities;
using store::testing::TempFolder;

// The main file and the names SQLite derives from it: the write-ahead log and its shared-memory
// index, and the rollback journal.
const char* const kDatabaseFiles[] = {"korvale.sqlite3", "korvale.sqlite3-wal", "korvale.sqlite3-shm",
                                      "korvale.sqlite3-journal"};


// Also false when the folder itself was never made, so it serves for failures at any stage.
bool holds_any_database_file(const fs::path& folder) {
    for (auto name : kDatabaseFiles)
        if (fs::exists(folder / name)) return true;
    return false;
}

NewCollection new_collection() {
    return NewCollection{new_uuid_v4(), SecretBytes::from_text(crypto::generate_secret_hex())};
}

class CreateStore : public ::testing::Test {
protected:
    fs::path folder() const { return dir_ / "logbook"; }
    // By default this founds a collection. With found set to false no collection is passed, which
    // gives a device that holds an identity but has yet to join. The Uuid returned beside the
    // store is the id of its secure-storage entry.
    std::pair<Store, Uuid> create(std::string_view name = "shack", bool found = true) {
        std::optional<NewCollection> c;
        if (found) c = new_collection();
        return create_store(folder(), name, c, storage_.store);
    }
    TempFolder dir_;
    MemoryIdentities storage_;
};

TEST_F(CreateStore, FoundingDeviceHoldsIdentityContextAndSelfGrant) {
    // Kept in a variable because the test later compares the stored context and the secret in
    // secure storage with it.
    auto collection = new_collection();
    auto [store, secret_id] = create_store(folder(), "shack", collection, storage_.store);
    auto identity = load_identity(store.connection);
    EXPECT_TRUE(identity.has_authority);
    EXPECT_EQ(identity.secret_id, secret_id);
    EXPECT_EQ(identity.device.name, "shack");
    Context context = require_context(store);
    EXPECT_EQ(context.collection, collection.collection);
    // The profile holds the authority's public key, derived here again from the secret; the secret
    // itself is looked up in secure storage further down.
    EXPECT_EQ(context.authority, crypto::public_key_hex_from_secret(collection.authority_secret.text()));
    EXPECT_TRUE(load_json_text_by_id(store.connection, Table::meta, meta_key::views_version));

    // The founding device is granted by its own collection, and the grant's row is keyed by the
    // device id.
    EXPECT_EQ(list_table_ids(store.connection, Table::grants), (std::set<std::string>{identity.device.id.to_string()}));
    SignedGrant grant = own_device_grant(store);
    EXPECT_EQ(grant.body.device, identity.device);
    auto checked = check_secure_storage(store);
    EXPECT_EQ(checked.device, identity.device);
    ASSERT_TRUE(checked.secrets.authority_secret);
    EXPECT_EQ(checked.secrets.authority_secret->text(), collection.authority_secret.text());
    EXPECT_NO_THROW(check_device_grant(store, grant, checked.device.transport_key));
    // One entry holds the signing, transport and authority secrets together.
    EXPECT_EQ(storage_.backend->size(), 1u);

    // The same file opens again at the current version.
    auto reopened = open_store(folder(), storage_.store);
    EXPECT_EQ(read_user_version(reopened.connection), kSchemaVersion);
    EXPECT_EQ(load_identity(reopened.connection), identity);
}

TEST_F(CreateStore, JoiningDeviceHasNoContextYet) {
    auto [store, secret_id] = create("laptop", false);
    EXPECT_FALSE(load_identity(store.connection).has_authority);
    EXPECT_TRUE(load_json_text_by_id(store.connection, Table::meta, meta_key::views_version));
    // Without a collection there is no authority to sign a grant, so none is stored, and the calls
    // that need a context or a grant fail with errors of their own. The secure-storage check needs
    // neither and passes.
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM grants"), 0);
    EXPECT_EQ(full_error_of([&] { require_context(store); }), "device has not joined a collection: missing metadata");
    EXPECT_NO_THROW(check_secure_storage(store));
    EXPECT_EQ(full_error_of([&] { own_device_grant(store); }), "no device grant");
}

TEST_F(CreateStore, DeviceNameIsCountedInBytes) {
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {{"", false}, {std::string(64, 'x'), true}, {std::string(65, 'x'), false}};
    for (const auto& k : cases) {
        // Every length gets a new folder, and sub is not created here, so its absence afterwards
        // shows that the refusal came first.
        TempFolder dir;
        auto f = dir / "sub";
        auto run = [&] { create_store(f, k.name, std::nullopt, storage_.store); };
        if (k.ok) {
            EXPECT_NO_THROW(run()) << k.name.size();
        } else {
            EXPECT_EQ(full_error_of(run), "device name must contain 1..64 bytes") << k.name.size();
            EXPECT_FALSE(fs::exists(f));  // refused before the folder is made
        }
    }
    std::string polish;
    for (int i = 0; i < 20; ++i) polish += "\xc4\x85";  // 20 two-byte characters
    // 20 characters of two bytes are 40 bytes, within the limit of 64.
    EXPECT_NO_THROW(create(polish, false));
}

TEST_F(CreateStore, ExistingFilesAreLeftAlone) {
    fs::create_directories(folder());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before create looks at the folder.
    std::ofstream(folder() / "korvale.sqlite3-shm") << "keep";
    EXPECT_EQ(full_error_of([&] { create(); }),
              "existing SQLite sidecar; preserve the profile and use a new data directory");
    EXPECT_TRUE(fs::exists(folder() / "korvale.sqlite3-shm"));
    EXPECT_FALSE(fs::exists(folder() / "korvale.sqlite3"));

    // The sidecar goes first, so that the next attempt meets only the main file and gives the
    // other message.
    fs::remove(folder() / "korvale.sqlite3-shm");
    std::ofstream(folder() / "korvale.sqlite3") << "a logbook";
    // 1 selects English and 0 Polish. The setting outlives the call, so the test puts 0 back for
    // whatever runs after it.
    set_message_language(1);
    EXPECT_EQ(store::testing::error_of([&] { create(); }),
              (folder() / "korvale.sqlite3").string() + " already exists; korvale does not overwrite it.");
    set_message_language(0);
    EXPECT_EQ(store::testing::file_bytes(folder() / "korvale.sqlite3"), "a logbook");
    // Neither refusal left an identity in secure storage.
    EXPECT_EQ(storage_.backend->size(), 0u);
}

TEST_F(CreateStore, FolderThatCannotBeMadeFailsWithTheIoError) {
    // A regular file stands where a parent folder is needed, so the folder cannot be created below
    // it, even by root.
    std::ofstream(dir_ / "blocker") << "x";
    EXPECT_NE(full_error_of([&] { create_store(dir_ / "blocker" / "logbook", "a", std::nullopt, storage_.store); }),
              "no error");
}

TEST_F(CreateStore, FailuresAfterTheFileWasMadeLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(MemoryIdentities&)> fault;
        std::string prefix;  // of the full error text
        bool entry_left;
    } cases[] = {
        {"storage refuses the write", [](MemoryIdentities& s) { s.backend->set_write_fails(true); }, "cannot", false},
        {"storage unavailable", [](MemoryIdentities& s) { s.backend->set_unavailable(true); },
         "secure storage unavailable", false},
        {"read-back differs", [](MemoryIdentities& s) { s.backend->set_reads_damaged(true); },
         "secure storage verification failed", false},
        {"read-back differs and removal fails",
         [](MemoryIdentities& s) {
             s.backend->set_reads_damaged(true);
             s.backend->set_erase_fails(true);
         },
         "initialization failed; remove orphan secure-storage entry ", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TempFolder dir;
        MemoryIdentities storage;
        // The fault is set on storage that belongs to this round, so no fault or entry carries
        // over to the next case.
        k.fault(storage);
        std::string error = full_error_of([&] { create_store(dir / "l", "a", new_collection(), storage.store); });
        // rfind with position 0 can match only at the start, so this asks whether the error begins
        // with the prefix. The rest of the text may vary, as the id of an orphan entry does.
        EXPECT_EQ(error.rfind(k.prefix, 0), 0u) << error;
        EXPECT_FALSE(holds_any_database_file(dir / "l"));
        // Ends the simulated outage before the entries are counted.
        storage.backend->set_unavailable(false);
        EXPECT_EQ(storage.backend->size(), k.entry_left ? 1u : 0u);
        // When the clean-up fails as well, the message names the entry to remove and still carries
        // the first failure after a colon.
        if (k.entry_left) {
            EXPECT_NE(error.find(": secure storage verification failed"), std::string::npos);
        }
    }
}

TEST_F(CreateStore, SecureStorageMismatchesAreNamed) {
    // A joining device, so the profile records no authority; an authority secret in storage is
    // then a mismatch by its mere presence.
    auto [store, secret_id] = create("shack", false);
    auto good = crypto::load_identity_secrets(*storage_.store, secret_id);
    // Starts from the good secrets on every call, applies one edit, replaces the stored entry and
    // returns the error of the check. Since good is never changed, an edit does not reach the next
    // call.
    auto with = [&](auto edit) {
        crypto::IdentitySecrets s{good.signing_secret, good.transport_secret, good.authority_secret};
        edit(s);
        storage_.replace(secret_id, crypto::write_identity_secrets(s).text());
        return full_error_of([&] { check_secure_storage(store); });
    };
    EXPECT_EQ(with([](auto& s) { s.authority_secret = SecretBytes::from_text(crypto::generate_secret_hex()); }),
              "secure storage authority does not match profile");
    EXPECT_EQ(with([](auto& s) { s.signing_secret = SecretBytes::from_text(crypto::generate_secret_hex()); }),
              "secure storage signing key does not match profile");
    EXPECT_EQ(with([](auto& s) { s.transport_secret = SecretBytes::from_text(crypto::generate_secret_hex()); }),
              "secure storage transport key does not match profile");
    // A key that cannot be read as one gets a message different from that of a readable key that
    // does not match.
    EXPECT_EQ(with([](auto& s) { s.transport_secret = SecretBytes::from_text("abc"); }),
              "invalid transport key in secure storage");
    // Here the entry as a whole cannot be parsed, so no single key is named.
    storage_.replace(secret_id, "not json");
    EXPECT_EQ(full_error_of([&] { check_secure_storage(store); }), "invalid identity in secure storage");
}

TEST_F(CreateStore, GrantCheckComparesTransportKeyExactlyAndSeesRevocations) {
    auto [store, secret_id] = create();
    SignedGrant grant = own_device_grant(store);
    std::string upper = grant.body.device.transport_key;
    // The upper-case text spells the same key bytes, yet it must be refused: the comparison is on
    // the text. The cast to unsigned char is needed because toupper is undefined for negative char
    // values.
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(full_error_of([&] { check_device_grant(store, grant, upper); }),
              "transport key does not match device grant");
    // The row's key, the device id, is what marks the device as revoked; the body is just an empty
    // object.
    write_section_json(store.connection, Table::revocations, grant.body.device.id.to_string(), "{}");
    EXPECT_EQ(full_error_of([&] { check_device_grant(store, grant, grant.body.device.transport_key); }),
              "device revoked");
}

TEST(CheckRecordDevice, RefusesBadGrantsInOrder) {
    store::testing::Logbook book;
    book.add_device();
    const SignedGrant good = book.set.grants[0];
    // Edits a copy of the good grant and signs it again with the real authority. The signature
    // therefore holds, and the refusal must come from the edited field.
    auto resigned = [&](auto edit) {
        crypto::Grant g = good.body;
        edit(g);
        return crypto::sign_envelope(g, book.authority_secret(), crypto::tag::grant);
    };
    // The reverse case: the body is untouched and the signer is a stranger.
    SignedGrant by_other = crypto::sign_envelope(good.body, crypto::generate_secret_hex(), crypto::tag::grant);
    struct Case {
        const char* name;
        SignedGrant grant;
        std::string message;
    } cases[] = {
        {"another signer", by_other, "unexpected signing key"},
        {"another collection", resigned([](auto& g) { g.collection = new_uuid_v4(); }), "wrong collection"},
        {"nil device id", resigned([](auto& g) { g.device.id = Uuid{}; }), "invalid device"},
        {"empty name", resigned([](auto& g) { g.device.name.clear(); }), "invalid device"},
        {"upper-case signing key", resigned([](auto& g) { g.device.signing_key[0] = 'A'; }),
         "public key must be lowercase hex of 32 bytes"},
    };
    EXPECT_NO_THROW(check_record_device(good, book.context()));
    for (const auto& k : cases)
        EXPECT_EQ(full_error_of([&] { check_record_device(k.grant, book.context()); }), k.message) << k.name;
}

class OpenStore : public ::testing::Test {
protected:
    // The database lies directly in the temporary folder, which exists already, so a test can put
    // any file in its place before opening.
    fs::path path() const { return dir_ / "korvale.sqlite3"; }
    TempFolder dir_;
    MemoryIdentities storage_;
};

TEST_F(OpenStore, RefusesWhatItCannotOpenAndLeavesTheFileAlone) {
    // SQLite creates a missing database by default when it opens one; the check below shows that a
    // failed opening left no new file.
    EXPECT_EQ(full_error_of([&] { open_store(dir_.path(), storage_.store); }), "device not initialized; run init");
    EXPECT_FALSE(fs::exists(path()));

    struct Case {
        int version;
        bool identity;
        std::string message;
    } cases[] = {
        {5, true,
         "this profile predates QSO fields moving onto ADIF names (schema v5, expected v11); signatures cannot "
         "survive the rename, so create a new profile and pair the devices again"},
        {12, true, "database created by a newer version"},
        {11, false, "invalid or incomplete profile: missing metadata"},
        {8, false, "invalid or incomplete profile: missing metadata"},
    };
    const std::string identity_row =
        R"(INSERT INTO meta VALUES ('identity', '{"device":{"id":"6f1c1a52-8d8c-4c39-a1b6-2a1c6a0f7d10",)"
        R"("name":"a","signing_key":"","transport_key":""},)"
        R"("secret_id":"2b0e7c55-9b0f-4a55-bb2e-6d6f0c3f5a11","has_authority":false}');)";
    for (const auto& k : cases) {
        SCOPED_TRACE(k.version);
        fs::remove(path());
        // The tables are the same in every round; only the version number and the identity row
        // differ.
        store::testing::make_fixture(
            path(), store::testing::kVersion6Tables + (k.identity ? identity_row : std::string()), k.version);
        const std::string before = store::testing::file_bytes(path());
        EXPECT_EQ(full_error_of([&] { open_store(dir_.path(), storage_.store); }), k.message);
        // Equal bytes mean that nothing was written, not even a first migration step for the
        // profile at version 8.
        EXPECT_EQ(store::testing::file_bytes(path()), before);
    }
}

// What stands where the database should be and is not korvale's: named,
// in both languages, and left exactly as it was.
TEST_F(OpenStore, WhatIsNotAKorvaleStoreIsNamedAndLeftAlone) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string en, pl;
    };
    const std::string p = path().string();
    // Returns a function that writes the file later, when the loop calls make. The text is
    // captured by copy because the parameter is gone by then.
    const auto bytes = [&](std::string text) { return [this, text] { std::ofstream(path()) << text; }; };
    // An SQLite file begins with a 16-byte signature, and the truncated case holds 9 bytes of it.
    // The foreign databases show that neither a table called meta nor a version number is enough:
    // version 40 must not be reported as a newer korvale, nor version 11 as an incomplete profile.
    const Case cases[] = {
        {"a folder", [&] { fs::create_directories(path() / "inside"); },
         p + " is a folder where the logbook's file should be. korvale leaves it as it is; move it elsewhere to open "
             "or create the logbook.",
         "W miejscu pliku dziennika " + p +
             " jest folder. korvale go nie zmienia; przenieś go gdzie indziej, aby otworzyć albo założyć dziennik."},
        {"an empty file", bytes(""),
         "The logbook file " + p +
             " is empty: it holds no logbook. korvale leaves it as it is; move it elsewhere to create the logbook "
             "anew.",
         "Plik dziennika " + p +
             " jest pusty: nie ma w nim dziennika. korvale go nie zmienia; przenieś go gdzie indziej, aby założyć "
             "dziennik od nowa."},
        {"a text file", bytes("QSO log of SP5ABC\n2024-05-01 DL1ABC 14.025 CW\n"),
         p + " is not a korvale logbook file: it is not an SQLite database at all. korvale leaves it as it is.",
         p + " nie jest plikiem dziennika korvale: to w ogóle nie jest baza danych SQLite. korvale go nie zmienia."},
        {"the first bytes of a database", bytes("SQLite fo"),
         p + " is not a korvale logbook file: it is not an SQLite database at all. korvale leaves it as it is.",
         p + " nie jest plikiem dziennika korvale: to w ogóle nie jest baza danych SQLite. korvale go nie zmienia."},
        {"another program's database",
         [&] { store::testing::make_fixture(path(), "CREATE TABLE log (call TEXT, band TEXT);", 0); },
         p + " is not a korvale logbook file: it is another program's SQLite database. korvale leaves it as it is.",
         p + " nie jest plikiem dziennika korvale: to baza danych SQLite innego programu. korvale jej nie zmienia."},
        {"another program's database with a meta table of its own",
         [&] { store::testing::make_fixture(path(), "CREATE TABLE meta (key TEXT, value TEXT);", 0); },
         p + " is not a korvale logbook file: it is another program's SQLite database. korvale leaves it as it is.",
         p + " nie jest plikiem dziennika korvale: to baza danych SQLite innego programu. korvale jej nie zmienia."},
        {"another program's database with a meta table and a newer version",
         [&] { store::testing::make_fixture(path(), "CREATE TABLE meta (name TEXT PRIMARY KEY, data BLOB);", 40); },
         p + " is not a korvale logbook file: it is another program's SQLite database. korvale leaves it as it is.",
         p + " nie jest plikiem dziennika korvale: to baza danych SQLite innego programu. korvale jej nie zmienia."},
        {"another program's database with a version of its own",
         [&] { store::testing::make_fixture(path(), "CREATE TABLE contacts (id INTEGER PRIMARY KEY);", 11); },
         p + " is not a korvale logbook file: it is another program's SQLite database. korvale leaves it as it is.",
         p + " nie jest plikiem dziennika korvale: to baza danych SQLite innego programu. korvale jej nie zmienia."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all, because the first case leaves a folder that has another folder in it.
        fs::remove_all(path());
        c.make();
        // A folder has no bytes to read, so a fixed text takes their place; the comparison then
        // asks only whether it is still a folder.
        const std::string before = fs::is_directory(path()) ? "a folder" : store::testing::file_bytes(path());
        set_message_language(1);
        // The file is opened once in each language, so it has to survive two refusals before it is
        // compared.
        EXPECT_EQ(store::testing::error_of([&] { open_store(dir_.path(), storage_.store); }), c.en);
        set_message_language(0);
        EXPECT_EQ(store::testing::error_of([&] { open_store(dir_.path(), storage_.store); }), c.pl);
        EXPECT_EQ(fs::is_directory(path()) ? "a folder" : store::testing::file_bytes(path()), before);
        // Opening a database may create these beside it, so their absence is checked as well.
        for (auto name : {"korvale.sqlite3-wal", "korvale.sqlite3-shm", "korvale.sqlite3-journal"})
            EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    }
    // A path whose folder is a file holds no logbook yet.
    std::ofstream(dir_ / "plain") << "x";
    EXPECT_EQ(full_error_of([&] { open_store(dir_ / "plain", storage_.store); }), "device not initialized; run init");
}

// Read-only mounts inside a mount namespace of this thread's own: root
// writes wherever the mode bits say no, but not on a read-only mount.
class ReadOnlyMounts {
public:
    // Gives the calling thread a mount namespace of its own and marks every mount in it private,
    // so later mounts do not spread to the rest of the system. The static runs this once and keeps
    // the answer. It must have returned true before bind is used.
    static bool available() {
        static const bool made =
            ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return made;
    }
    // Shows from at the path at. Linux does not apply the read-only flag while making a bind
    // mount, so a second call remounts it; MS_BIND in that call limits the change to this mount
    // point. The path is noted between the two steps, so the destructor also undoes a mount whose
    // remount failed.
    void bind(const fs::path& from, const fs::path& at, bool read_only) {
        ASSERT_EQ(::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr), 0) << at;
        mounted_.push_back(at);
        if (read_only) {
            ASSERT_EQ(::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0) << at;
        }
    }
    ~ReadOnlyMounts() {
        // Last mounted, first removed, because a later mount may lie on top of an earlier one.
        // MNT_DETACH takes a mount out of the tree even while it is in use.
        for (auto it = mounted_.rbegin(); it != mounted_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    }

private:
    std::vector<fs::path> mounted_;
};

TEST_F(OpenStore, AFileOrFolderThatCannotBeWrittenIsNamed) {
    // Mode bits are enough to refuse an ordinary user, so the mount namespace is asked for only
    // when running as root.
    if (::geteuid() == 0 && !ReadOnlyMounts::available())
        GTEST_SKIP() << "root without a mount namespace of its own cannot make a file that refuses writes";
    const fs::path folder = dir_ / "logbook";
    const fs::path file = folder / "korvale.sqlite3";
    // The returned store is dropped at once, so the bytes read next are not taken beside an open
    // connection.
    create_store(folder, "shack", new_collection(), storage_.store);
    const std::string before = store::testing::file_bytes(file);
    const fs::path writable = dir_ / "writable";
    fs::create_directories(writable);
    set_message_language(1);
    {
        ReadOnlyMounts mounts;
        if (::geteuid() == 0) {
            // The file is bound onto itself: path and content stay the same, and only writing is
            // refused.
            mounts.bind(file, file, true);
        } else {
            fs::permissions(file, fs::perms::owner_read);
        }
        // The reason in brackets is the system's own text, so it depends on the means used: a
        // read-only mount for root, mode bits for others.
        EXPECT_EQ(store::testing::error_of([&] { open_store(folder, storage_.store); }),
                  "The logbook file " + file.string() + " cannot be written (" +
                      (::geteuid() == 0 ? "Read-only file system" : "Permission denied") +
                      "). korvale needs to write to it; change its permissions or move the logbook where it can be "
                      "written.");
        // Restored before the next block, which needs a file that takes writes.
        if (::geteuid() != 0) fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
    {
        // The folder refuses writes while the file takes them.
        ReadOnlyMounts mounts;
        if (::geteuid() == 0) {
            // Three mounts in a fixed order: writable becomes a second view of the folder, the
            // folder is then covered by a read-only view of itself, and the file is laid back over
            // it through the writable view. The first has to precede the second, since a bind
            // mount takes over the read-only state of its source.
            mounts.bind(folder, writable, false);
            mounts.bind(folder, folder, true);
            mounts.bind(writable / "korvale.sqlite3", file, false);
        } else {
            // The execute bit stays, so the file inside can be reached; without the write bit no
            // new file, such as the write-ahead log, can be created beside it.
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        EXPECT_EQ(store::testing::error_of([&] { open_store(folder, storage_.store); }),
                  "The logbook's folder " + folder.string() + " cannot be written (" +
                      (::geteuid() == 0 ? "Read-only file system" : "Permission denied") +
                      "). korvale keeps the logbook's file and its write-ahead log there; change the folder's "
                      "permissions or move the logbook where it can be written.");
        if (::geteuid() != 0) fs::permissions(folder, fs::perms::owner_all);
    }
    set_message_language(0);
    EXPECT_EQ(store::testing::file_bytes(file), before);
    // With the mounts and mode bits back to normal, the same logbook opens.
    EXPECT_NO_THROW(open_store(folder, storage_.store));
}

TEST_F(OpenStore, VersionSixWithoutContextMigratesWithoutRebuild) {
    const std::string identity_row =
        R"(INSERT INTO meta VALUES ('identity', '{"device":{"id":"6f1c1a52-8d8c-4c39-a1b6-2a1c6a0f7d10",)"
        R"("name":"a","signing_key":"","transport_key":""},)"
        R"("secret_id":"2b0e7c55-9b0f-4a55-bb2e-6d6f0c3f5a11","has_authority":false}');)";
    // storage_ holds no entry for this secret_id and both public keys are empty; the opening must
    // still succeed, so it does not depend on the secrets. With no context there is nothing to
    // rebuild, and nodes stays empty.
    store::testing::make_fixture(path(), store::testing::schema_at(6) + identity_row, 6);
    Store store = open_store(dir_.path(), storage_.store);
    EXPECT_EQ(read_user_version(store.connection), 11);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM nodes"), 0);
}

TEST_F(OpenStore, MigrationToTenRebuildsUnderTheContext) {
    // A founded logbook with one stored event, taken back to version 9.
    auto collection = new_collection();
    {
        auto [store, secret_id] = create_store(dir_.path(), "shack", collection, storage_.store);
        auto device_secrets = check_secure_storage(store);
        // The event has to bear the device's own signature, since the rebuild below must count it
        // as valid.
        auto key = crypto::signing_key_from_secret(device_secrets.secrets.signing_secret.text());
        Event e;
        e.format = "korvale.event/1";
        e.event_id = new_uuid_v4();
        e.collection_id = collection.collection;
        e.device_id = device_secrets.device.id;
        e.sequence = 1;
        e.timestamp = "2024-05-01T10:00:00Z";
        e.entity_id = new_uuid_v4();
        e.event_type = EventType::qso_created;
        e.payload = model::put_change(store::testing::sample_qso());
        auto [signed_event, text] = sign_envelope_event(e, key);
        // Written straight into events under the digest of the signed event, so the usual
        // bookkeeping for a new change does not run.
        exec_with_params(store.connection, "INSERT INTO events(id,json) VALUES (?,?)", json::digest_of(signed_event),
                         std::string_view(text));
        // Dropping the three tables and setting the version to 9 makes the next opening migrate
        // from there. With nodes gone, the row counted below can come only from the rebuild.
        store.connection.execute_batch(
            "DROP TABLE nodes; DROP TABLE state_buckets; DROP TABLE confirmations; PRAGMA user_version=9;");
    }
    Store store = open_store(dir_.path(), storage_.store);
    EXPECT_EQ(read_user_version(store.connection), 11);
    // The one event appears as a valid node that creates its contact, and the contact has one
    // view.
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM nodes WHERE valid=1 AND creation=1"), 1);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM views WHERE state=0"), 1);
}

// The session opens a store for each piece of work beside the connections
// it keeps open. An opening must not take from those connections the hold
// they have on the file, or another process closing the store would take
// the write-ahead log away from under them, and what they write from then
// on would reach no one else, and be gone once they close.
TEST_F(CreateStore, AnotherOpeningLeavesTheOpenConnectionsTheirHoldOnTheFile) {
    using testing_support::count_in_another_program;
    create();
    const fs::path file = folder() / "korvale.sqlite3";
    // The connection under test; it stays open through both rounds.
    Store held = open_store(folder(), storage_.store);
    put_meta(held.connection, "written_before", true);
    // In the first round the second store is closed before the other program reads, in the second
    // only after it. Both matter: on POSIX systems, closing any descriptor of a file drops all the
    // record locks the process holds on it.
    for (const bool second_stays_open : {false, true}) {
        SCOPED_TRACE(second_stays_open);
        {
            Store second = open_store(folder(), storage_.store);
            if (!second_stays_open) second.connection.close_checked();
            // The reader has to be another process, because a process does not conflict with its
            // own record locks. When it closes the file it must find it still in use; otherwise
            // SQLite would take it for the last connection and delete the log.
            ASSERT_EQ(count_in_another_program(file, "SELECT COUNT(*) FROM meta WHERE id='written_before'"), "1");
        }
        EXPECT_TRUE(fs::exists(folder() / "korvale.sqlite3-wal"));
        // A key for each round, so the count of 1 cannot come from the row written in the round
        // before.
        const std::string key = second_stays_open ? "written_after_two" : "written_after_one";
        put_meta(held.connection, key, true);
        // The write made after the other program has come and gone must be visible to it.
        EXPECT_EQ(count_in_another_program(file, "SELECT COUNT(*) FROM meta WHERE id='" + key + "'"), "1");
    }
}

// Steps that count their runs; the second writes its own row, the third fails.
int g_first_runs = 0, g_own_row_runs = 0, g_failing_runs = 0, g_after_failure_runs = 0;
void first_step(Store&) { ++g_first_runs; }
void own_row_step(Store& s) {
    ++g_own_row_runs;
    // Stores a text where a finished step otherwise gets true, so the test can tell which of the
    // two wrote the row.
    put_meta(s.connection, "step_own_row", std::string("done by the step"));
}
void failing_step(Store&) {
    // Counted before the throw, so failed runs show up too.
    ++g_failing_runs;
    throw Error("step failed");
}
void after_failure_step(Store&) { ++g_after_failure_runs; }

TEST_F(CreateStore, OpeningStepsRunOnceEachAndRecordThemselvesDone) {
    // Set back to zero because globals keep their values when the test is repeated in one process.
    g_first_runs = g_own_row_runs = g_failing_runs = g_after_failure_runs = 0;
    create();
    constexpr OpeningStep steps[] = {{"step_first", &first_step}, {"step_own_row", &own_row_step}};
    // The first opening runs both steps; the second finds a meta row under each name and skips
    // them, so each count stays at 1.
    for (int opening = 0; opening < 2; ++opening) {
        Store s = open_store(folder(), storage_.store);
        run_opening_steps(s, steps);
    }
    EXPECT_EQ(g_first_runs, 1);
    EXPECT_EQ(g_own_row_runs, 1);
    Store s = open_store(folder(), storage_.store);
    EXPECT_EQ(load_meta<bool>(s.connection, "step_first"), true);
    EXPECT_EQ(load_meta<std::string>(s.connection, "step_own_row"), "done by the step");  // not overwritten

    // A failing step is not recorded, and the steps after it wait.
    constexpr OpeningStep failing[] = {{"step_failing", &failing_step}, {"step_after", &after_failure_step}};
    EXPECT_EQ(full_error_of([&] { run_opening_steps(s, failing); }), "step failed");
    // The same store is used again: a failed step has no row, so it is tried anew, which makes 2
    // runs. The error ends the call before step_after gets its turn either time.
    EXPECT_EQ(full_error_of([&] { run_opening_steps(s, failing); }), "step failed");
    EXPECT_EQ(g_failing_runs, 2);
    EXPECT_EQ(g_after_failure_runs, 0);
    EXPECT_FALSE(load_json_text_by_id(s.connection, Table::meta, "step_failing"));
}

}  // namespace
}  // namespace korvale::logbooks
