/*
 * These tests run the set-up, naming, removal and discarding of a logbook against real files in a
 * temporary folder and credentials held in memory. Two wrappers, one around the credential store
 * and one around the file mover, fail on request, so a test can stop a removal at a chosen point
 * and look at what is left. The fixture hands both to a session it builds on first use. A removal
 * closes its session, so a test that goes on afterwards resets session_ first and gets a new one
 * over the same folder. Expected messages are English unless a test switches to language 0, which
 * is Polish.
 */
#include "handlers/logbooks/lifecycle.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "base/messages.hpp"
#include "composition/session_services.hpp"
#include "logbooks/lookup_accounts.hpp"
#include "logbooks/store.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/support/errors.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;
using store::testing::error_of;
using store::testing::full_error_of;

// The memory credential store, refusing to remove one chosen entry.
class RefusingRemoval final : public platform::IdentityStore {
public:
    explicit RefusingRemoval(std::shared_ptr<platform::IdentityStore> inner) : inner_(std::move(inner)) {}
    void create(const Uuid& id, ByteView secret) override { inner_->create(id, secret); }
    SecretBytes load(const Uuid& id) override { return inner_->load(id); }
    // The throw comes before the inner store is reached, so a refused secret really stays there
    // and holds() still finds it.
    void remove(const Uuid& id) override {
        if (refused == id) throw Error("cannot remove identity from system secure storage");
        inner_->remove(id);
    }
    // While empty it equals no id, so removals pass through; a test sets it once the id is known.
    std::optional<Uuid> refused;

private:
    std::shared_ptr<platform::IdentityStore> inner_;
};

// Moves files, failing for the one named.
class FailingMove final : public session::LogbookFiles {
public:
    // Only the file name of the source is compared, not its folder or the target. The file has not
    // moved when this throws, and the other files still move, so a removal can fail with part of
    // its work done.
    void move(const fs::path& from, const fs::path& to) override {
        if (from.filename() == failing) throw Error("Device or resource busy");
        real_->move(from, to);
    }
    // Left empty, it matches no file of a logbook, and moves then work as usual.
    std::string failing;

private:
    std::shared_ptr<session::LogbookFiles> real_ = session::real_logbook_files();
};

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }

    fs::path folder() const { return dir_.path() / "book"; }
    // Built on the first call and then reused, so state such as closed() carries over between
    // calls. After session_.reset() the next call builds a new session with the same folder,
    // wrappers and stored secrets.
    session::Session& session() {
        if (!session_) session_ = std::make_shared<composition::HandledSession>(folder(), refusing_, files_);
        return *session_;
    }
    void init(std::string name, bool join, std::optional<std::string> logbook = std::nullopt, bool listener = false) {
        handle_init(session(), requests::Init{std::move(name), join, std::move(logbook), listener});
    }
    store::Store open() { return open_joined_store(session()); }
    // Looks straight into the memory behind the store, past the refusing wrapper, so it tells what
    // is really kept.
    bool holds(const Uuid& id) const { return identities_.backend->contains(platform::identity_entry(id)); }
    std::set<std::string> folder_entries() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(folder())) out.insert(e.path().filename().string());
        return out;
    }
    // A founded logbook with a callbook account and one QRZ logbook
    // account: three secrets in all.
    std::vector<Uuid> founded_with_accounts() {
        init("shack", false, "Field day");
        store::Store s = open();
        // Tests rely on this order: [0] is the device identity, [1] the callbook account, [2] the
        // QRZ logbook key.
        std::vector<Uuid> secrets{store::load_identity(s.connection).secret_id};
        secrets.push_back(
            logbooks::set_lookup_account(s, model::Provider::qrz, "sp5abc", SecretBytes::from_text("pw")).secret);
        const Uuid qrz = new_uuid_v4();
        // This key and the setting that names it are written by hand, so a removal can learn of
        // the secret only by reading its id out of the stored JSON.
        identities_.store->create(qrz, as_bytes(std::string_view("api-key")));
        store::put_meta_json(s.connection, store::meta_key::qrz_logbook_accounts,
                             R"({"SP5ABC":{"secret":")" + qrz.to_string() + R"("}})");
        secrets.push_back(qrz);
        return secrets;
    }

    store::testing::TempFolder dir_;
    // Must stay above refusing_, whose initializer reads identities_.store; members are
    // initialized in the order they are declared.
    store::testing::MemoryIdentities identities_;
    std::shared_ptr<RefusingRemoval> refusing_ = std::make_shared<RefusingRemoval>(identities_.store);
    std::shared_ptr<FailingMove> files_ = std::make_shared<FailingMove>();
    std::shared_ptr<session::Session> session_;
};

// Kept text comes back with its outer spaces, as the "  Field day " row shows; blankness only
// decides whether there is a name at all.
TEST(OptionalNonblankText, KeepsTheTextAsGivenOnlyWhenItHasContentAndNoDeviceIsJoined) {
    const struct {
        std::optional<std::string> text;
        bool join;
        std::optional<std::string> kept;
    } cases[] = {
        {std::nullopt, false, std::nullopt},      {"", false, std::nullopt},
        {" \t\u00a0\u3000", false, std::nullopt},  // Unicode white space only
        {"  Field day ", false, "  Field day "},   // untrimmed
        {"Field day", true, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(optional_nonblank_text(c.text, c.join), c.kept) << c.text.value_or("<none>");
}

// Both names arrive padded and are expected back trimmed. The mark and the name are read from the
// store, not from the session that wrote them.
TEST_F(Lifecycle, InitFoundsACollectionWithTheNameAndListenerMark) {
    EXPECT_EQ(read_logbook_name(session()), std::nullopt);  // no database yet
    init("  shack ", false, " Kraków 2m ", true);
    store::Store s = open();
    EXPECT_TRUE(store::has_context(s.connection));
    const auto identity = store::load_identity(s.connection);
    EXPECT_EQ(identity.device.name, "shack");
    EXPECT_TRUE(identity.has_authority);
    EXPECT_TRUE(store::is_listener_logbook(s.connection));
    EXPECT_EQ(read_logbook_name(session()), "Kraków 2m");
}

TEST_F(Lifecycle, InitOfAJoiningDeviceIgnoresNameAndListener) {
    init("laptop", true, "Field day", true);
    store::Store s = open();
    EXPECT_FALSE(store::has_context(s.connection));
    EXPECT_FALSE(store::load_identity(s.connection).has_authority);
    EXPECT_EQ(store::read_setting(s.connection, store::kListenerKey), std::nullopt);
    EXPECT_EQ(store::read_setting(s.connection, store::kLogbookNameKey), std::nullopt);
    // A database without a collection is not ready.
    EXPECT_EQ(read_logbook_name(session()), std::nullopt);
}

TEST_F(Lifecycle, InitWithABlankLogbookNameKeepsTheDefaultName) {
    init("shack", false, "   ");
    store::Store s = open();
    EXPECT_EQ(store::read_setting(s.connection, store::kLogbookNameKey), std::nullopt);
    // The default name stays Polish even though the fixture selected English messages.
    EXPECT_EQ(read_logbook_name(session()), "Osobisty");
}

TEST_F(Lifecycle, InitLimitsAndFailures) {
    std::string two_byte_32, two_byte_65_chars;
    // "ł" takes two bytes in UTF-8, so 32 of them make 64 bytes, the longest device name allowed,
    // and adding "x" makes 65. The logbook name has 65 characters in 130 bytes.
    for (int i = 0; i < 32; ++i) two_byte_32 += "ł";
    for (int i = 0; i < 65; ++i) two_byte_65_chars += "ł";
    // The device name counts bytes; nothing is left behind when it is refused.
    EXPECT_EQ(error_of([&] { init(two_byte_32 + "x", false); }), "device name must contain 1..64 bytes");
    EXPECT_EQ(error_of([&] { init(" \t", false); }), "device name must contain 1..64 bytes");
    EXPECT_FALSE(fs::exists(folder() / logbooks::kDatabaseFile));
    EXPECT_EQ(identities_.backend->size(), 0u);

    // The logbook name counts characters; refusing it keeps the database.
    EXPECT_EQ(error_of([&] { init(two_byte_32, false, two_byte_65_chars); }), "the log name is too long");
    EXPECT_TRUE(fs::exists(folder() / logbooks::kDatabaseFile));
    EXPECT_EQ(read_logbook_name(session()), "Osobisty");
    EXPECT_NE(error_of([&] { init("again", false); }), "no error");  // the database exists

    // The refused name left a database behind, which would make another init fail, so the folder
    // is cleared first.
    fs::remove_all(folder());
    // substr(2) drops one whole two-byte letter. The remaining 64 characters are accepted although
    // they take 128 bytes, which shows that characters are counted.
    EXPECT_EQ(error_of([&] { init(two_byte_32, false, two_byte_65_chars.substr(2)); }), "no error");
    EXPECT_EQ(read_logbook_name(session()), two_byte_65_chars.substr(2));
}

TEST_F(Lifecycle, ReadLogbookNameOfAnUnreadableDatabaseFails) {
    fs::create_directories(folder());
    std::ofstream(folder() / logbooks::kDatabaseFile) << "not a database at all, not even close to one";
    EXPECT_NE(error_of([&] { read_logbook_name(session()); }), "no error");
}

TEST_F(Lifecycle, RemovalSummaryOfARealLogbook) {
    init("shack", false, "Field day");
    EXPECT_EQ(session().removal_summary_snapshot(), (logbooks::LogbookSummary{"Field day", 0, 0, false, true}));
}

TEST_F(Lifecycle, RemovalTakesTheFilesTheFolderAndEverySecret) {
    const auto secrets = founded_with_accounts();
    // Checked beforehand, so that their absence after the removal proves they were deleted and not
    // that they were never stored.
    for (const auto& id : secrets) ASSERT_TRUE(holds(id));
    remove_logbook_files(session());
    EXPECT_TRUE(session().closed());
    EXPECT_FALSE(fs::exists(folder()));
    for (const auto& id : secrets) EXPECT_FALSE(holds(id));
}

TEST_F(Lifecycle, RemovalInTheDataFolderLeavesItsOtherFiles) {
    founded_with_accounts();
    std::ofstream(folder() / "backup.json") << "{}";
    remove_logbook_files(session());
    // The folder itself stays here because a file that is not the logbook's is still in it.
    EXPECT_EQ(folder_entries(), (std::set<std::string>{"backup.json"}));
    EXPECT_EQ(identities_.backend->size(), 0u);
}

TEST_F(Lifecycle, FilesHeldElsewhereAreAllPutBackAndNoSecretIsDeleted) {
    const auto secrets = founded_with_accounts();
    // Another program holds the database open: its sidecars exist.
    store::Store other = logbooks::open_store(folder(), identities_.store);
    // The write creates the -wal file, and the open connection keeps it there. The listing below
    // has to be taken after this, as it is compared with the folder after the failed removals.
    other.connection.execute_batch("CREATE TABLE held(x); INSERT INTO held VALUES (1);");
    const auto before = folder_entries();
    ASSERT_TRUE(before.contains("korvale.sqlite3-wal"));
    files_->failing = "korvale.sqlite3-wal";
    for (const std::uint8_t lang : {0, 1}) {
        set_message_language(lang);
        // The failed attempt in the first round left its session closed, so the second round needs
        // a new one.
        session_.reset();
        EXPECT_EQ(error_of([&] { remove_logbook_files(session()); }),
                  lang ? "cannot remove the logbook's files; close other programs using it and try again"
                       : "nie można usunąć plików dziennika; zamknij inne programy, które go używają, i spróbuj "
                         "ponownie");
        EXPECT_TRUE(session().closed());
    }
    // Runs on the session the loop left closed: removal can be tried again there and still reports
    // the cause after the general message.
    EXPECT_TRUE(full_error_of([&] { remove_logbook_files(session()); }).ends_with(": Device or resource busy"));
    EXPECT_EQ(folder_entries(), before);  // korvale.sqlite3 is back, no "removed-" folder
    for (const auto& id : secrets) EXPECT_TRUE(holds(id));
}

TEST_F(Lifecycle, AKeyThatCannotBeDeletedIsCountedAfterTheRemoval) {
    const auto secrets = founded_with_accounts();
    // The middle secret is refused, so the checks below show that the removal goes on to the third
    // one after a failure.
    refusing_->refused = secrets[1];
    EXPECT_EQ(error_of([&] { remove_logbook_files(session()); }),
              "the logbook is removed, but 1 keys stayed in the system keychain");
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_FALSE(holds(secrets[0]));
    EXPECT_TRUE(holds(secrets[1]));
    EXPECT_FALSE(holds(secrets[2]));
    set_message_language(0);
    fs::create_directories(folder());
    // The first removal closed the session and took the folder away, so the second logbook starts
    // with both made anew.
    session_.reset();
    init("shack", false);
    {
        store::Store s = open();
        // Founding made a new identity, so its id has to be read before the removal deletes the
        // database. The secret refused earlier is still stored, yet the count stays 1, as it
        // covers this logbook's keys only.
        refusing_->refused = store::load_identity(s.connection).secret_id;
    }
    EXPECT_EQ(error_of([&] { remove_logbook_files(session()); }),
              "dziennik usunięty, ale 1 kluczy zostało w systemowym pęku kluczy");
}

TEST_F(Lifecycle, RemovalRefusedWhilePairingOrWithoutConnectionStateTouchesNothing) {
    init("shack", false);
    // Puts the session into the middle of a pairing without a second device. The refusal has to
    // come before the session is closed, so the name can still be read from it afterwards.
    session().connection_state().with(
        [](session::ConnectionState& s) { s.asking = pairing::PairingAsking::authenticated; });
    EXPECT_EQ(error_of([&] { remove_logbook_files(session()); }), "pairing is in progress; wait for its outcome");
    EXPECT_FALSE(session().closed());
    EXPECT_EQ(read_logbook_name(session()), "Osobisty");
}

TEST_F(Lifecycle, RemovalWithAPoisonedConnectionState) {
    init("shack", false);
    try {
        // An exception thrown inside with() leaves the state unusable for later callers. It also
        // reaches the test, which swallows it and goes on to the removal.
        session().connection_state().with([](session::ConnectionState&) -> int { throw std::runtime_error("crash"); });
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(error_of([&] { remove_logbook_files(session()); }), "connection state is unavailable");
    EXPECT_FALSE(session().closed());
    EXPECT_TRUE(fs::exists(folder() / logbooks::kDatabaseFile));
    // The one secret is the device identity made by init, still there because the refusal came
    // first.
    EXPECT_EQ(identities_.backend->size(), 1u);
}

TEST_F(Lifecycle, DiscardRemovesOnlyALogbookThisDeviceNeverJoined) {
    // Not set up: the empty folder goes.
    fs::create_directories(folder());
    EXPECT_EQ(error_of([&] { discard_unjoined_logbook(session()); }), "no error");
    EXPECT_FALSE(fs::exists(folder()));

    // Waiting to be paired in: the database and the identity go.
    session_.reset();
    init("laptop", true);
    EXPECT_EQ(error_of([&] { discard_unjoined_logbook(session()); }), "no error");
    EXPECT_FALSE(fs::exists(folder()));
    EXPECT_EQ(identities_.backend->size(), 0u);

    // Joined: refused, nothing touched.
    session_.reset();
    init("shack", false);
    // Both rounds use the same session, since a refused discard leaves it open, unlike a removal
    // that fails on its files.
    for (const std::uint8_t lang : {0, 1}) {
        set_message_language(lang);
        EXPECT_EQ(error_of([&] { discard_unjoined_logbook(session()); }),
                  lang ? "this computer already belongs to this logbook; it is not removed"
                       : "ten komputer należy już do tego dziennika; nie zostanie usunięty");
    }
    EXPECT_FALSE(session().closed());
    EXPECT_EQ(read_logbook_name(session()), "Osobisty");
}

}  // namespace
}  // namespace korvale::handlers
