/*
 * Sets, reorders, clears and reads back lookup accounts, and exercises the profile cache, on a
 * fresh database with an in-memory password storage. The account list lives in a meta row while
 * the passwords live in the storage, so many tests check that the two stay in step when a write to
 * one of them fails. The tests call the public functions on store_ and then look at the raw meta
 * rows and at the number of stored entries. Messages are compared as text, so the language in
 * force matters.
 */
#include "logbooks/lookup_accounts.hpp"

#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/support/errors.hpp"
#include "store/support/fresh_db.hpp"
#include "store/support/identity_store.hpp"

namespace korvale::logbooks {
namespace {

using store::testing::error_of;
namespace meta_key = store::meta_key;

// The base class supplies the database and dir_. After SetUp the connection belongs to store_, so
// tests reach it through store_.connection and no longer through c_.
class LookupAccounts : public store::testing::FreshDatabase {
protected:
    void SetUp() override {
        FreshDatabase::SetUp();
        store_.identity_store = storage_.store;
        store_.connection = std::move(c_);
        // 1 gives the English texts and 0 the Polish ones. Tests that switch to 0 do not switch
        // back; this call resets the language for the next test of the fixture.
        set_message_language(1);
    }
    // Gives the raw JSON of a meta row, or nothing when there is no such row, so a test can tell a
    // missing row from an empty list.
    std::optional<std::string> meta(std::string_view key) {
        return store::load_json_text_by_id(store_.connection, store::Table::meta, key);
    }
    LookupAccount set(Provider p, std::string_view user, std::string_view password) {
        return set_lookup_account(store_, p, user, SecretBytes::from_text(password));
    }
    // Looks the password up by the secret named in the record it is given. An outdated record
    // therefore shows whether its own password is still there, whatever the list says now.
    std::string password_of(const LookupAccount& a) {
        return std::string(read_lookup_password(*store_.identity_store, a).text());
    }
    // Makes every write of the account list fail, as a full disk would.
    void fail_list_writes() {
        // The WHEN clause limits the failure to the account list; other meta rows and the password
        // storage still take writes. INSERT and UPDATE both need a trigger, because the list's row
        // may or may not exist already. Deleting the row is not blocked.
        store_.connection.execute_batch(
            "CREATE TRIGGER no_accounts_insert BEFORE INSERT ON meta WHEN NEW.id='lookup_accounts' "
            "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END;"
            "CREATE TRIGGER no_accounts_update BEFORE UPDATE ON meta WHEN NEW.id='lookup_accounts' "
            "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END;");
    }

    // Declared before store_, so it outlives the store that uses its identity store.
    store::testing::MemoryIdentities storage_;
    store::Store store_;
};

TEST_F(LookupAccounts, SetAppendsAndReplacesInPlace) {
    // The user name is trimmed before it is kept, while a password is kept with its blanks.
    const auto qrz = set(Provider::qrz, "  sp5abc ", "hunter2");
    EXPECT_EQ(qrz.username, "sp5abc");
    EXPECT_EQ(password_of(qrz), "hunter2");
    const auto hq = set(Provider::ham_qth, "sp5abc", " pass ");
    EXPECT_EQ(password_of(hq), " pass ");  // not trimmed
    const auto qrz2 = set(Provider::qrz, "sp5xyz", "second");
    // An account is matched by provider: the second QRZ account takes the first one's place ahead
    // of HamQTH and is not appended.
    EXPECT_EQ(load_lookup_accounts(store_), (std::vector<LookupAccount>{qrz2, hq}));
    EXPECT_EQ(first_lookup_account(store_), qrz2);
    // The replaced account's password is gone; nothing else is kept.
    EXPECT_EQ(storage_.backend->size(), 2u);
    // qrz still names the replaced secret, so reading through it must fail.
    EXPECT_NE(error_of([&] { password_of(qrz); }), "no error");
    // The database holds no password, in no row and no file.
    EXPECT_EQ(meta(meta_key::lookup_accounts)->find("second"), std::string::npos);
    // Recent writes may still sit in SQLite's write-ahead log, so the main file alone would not
    // prove that the password is absent.
    for (const char* file : {"korvale.sqlite3", "korvale.sqlite3-wal"})
        for (const char* password : {"hunter2", "second"})
            EXPECT_EQ(store::testing::file_bytes(dir_ / file).find(password), std::string::npos) << file;
}

TEST_F(LookupAccounts, Refusals) {
    set_message_language(1);
    EXPECT_EQ(error_of([&] { set(Provider::qrz, " \t", "x"); }), "enter a user name");
    EXPECT_EQ(error_of([&] { set(Provider::qrz, "a", ""); }), "enter a password");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { set(Provider::qrz, "", "x"); }), "podaj nazwę użytkownika");
    EXPECT_EQ(error_of([&] { set(Provider::qrz, "a", ""); }), "podaj hasło");
    // Six lines of refusals in two languages have left neither a password nor a list row behind:
    // the input is checked before anything is stored.
    EXPECT_EQ(storage_.backend->size(), 0u);
    EXPECT_FALSE(meta(meta_key::lookup_accounts));
}

// The new password is stored before the list that names it. When the list write fails, the new
// entry has to be taken back, and the old one must stay because the list still names it.
TEST_F(LookupAccounts, AFailedListWriteLeavesNoOrphanSecret) {
    const auto qrz = set(Provider::qrz, "sp5abc", "first");
    fail_list_writes();
    EXPECT_EQ(error_of([&] { set(Provider::qrz, "sp5xyz", "second"); }), "database or disk is full");
    EXPECT_EQ(error_of([&] { set(Provider::ham_qth, "sp5xyz", "third"); }), "database or disk is full");
    // The one entry is "first"; "second", a replacement, and "third", an addition, were both
    // removed again.
    EXPECT_EQ(storage_.backend->size(), 1u);
    EXPECT_EQ(load_lookup_accounts(store_), std::vector<LookupAccount>{qrz});
    EXPECT_EQ(password_of(qrz), "first");
}

TEST_F(LookupAccounts, AnOrphanThatCannotBeRemovedIsNamed) {
    fail_list_writes();
    // The list write fails first and then the clean-up fails too, so the message has to name the
    // entry left behind, without giving away its password.
    storage_.backend->set_erase_fails(true);
    const std::string error = error_of([&] { set(Provider::qrz, "sp5abc", "pw"); });
    EXPECT_TRUE(error.starts_with("saving the account failed; remove orphan secure-storage entry ")) << error;
    EXPECT_EQ(error.find("pw"), std::string::npos);
}

TEST_F(LookupAccounts, SecureStorageFailureSavesNothing) {
    storage_.backend->set_unavailable(true);
    EXPECT_EQ(error_of([&] { set(Provider::qrz, "sp5abc", "pw"); }),
              "secure storage unavailable; unlock the system credential store");
    // The password could not be stored, so no list may name it.
    EXPECT_FALSE(meta(meta_key::lookup_accounts));
}

TEST_F(LookupAccounts, EarlierSingleAccountIsReadAndReplacedByTheList) {
    const Uuid old_secret = new_uuid_v4();
    // The older form is one account object under its own key, not a list. No password is stored
    // for old_secret; loading the list does not need one.
    store::put_meta(store_.connection, meta_key::lookup_account, LookupAccount{Provider::ham_qth, "old", old_secret});
    EXPECT_EQ(load_lookup_accounts(store_), (std::vector<LookupAccount>{{Provider::ham_qth, "old", old_secret}}));
    const auto qrz = set(Provider::qrz, "sp5abc", "pw");
    // The first write carries the older account over into the list, ahead of the new one, and
    // drops the old row.
    EXPECT_EQ(load_lookup_accounts(store_), (std::vector<LookupAccount>{{Provider::ham_qth, "old", old_secret}, qrz}));
    EXPECT_FALSE(meta(meta_key::lookup_account));
    // An empty stored list does not fall back.
    store::put_meta_json(store_.connection, meta_key::lookup_accounts, "[]");
    // Both rows now exist. The older one counts only when the list row is missing, not when the
    // list is empty; otherwise a cleared account would come back.
    store::put_meta(store_.connection, meta_key::lookup_account, qrz);
    EXPECT_TRUE(load_lookup_accounts(store_).empty());
    // A damaged list is an error.
    store::put_meta_json(store_.connection, meta_key::lookup_accounts, R"([{"provider":"QRZ"}])");
    // The entry lacks a user name and a secret. It is reported and not read as an empty list.
    EXPECT_NE(error_of([&] { load_lookup_accounts(store_); }), "no error");
}

TEST_F(LookupAccounts, MoveSwapsNeighboursAndWritesNothingAtTheEnds) {
    const auto qrz = set(Provider::qrz, "a", "1");
    const auto hq = set(Provider::ham_qth, "b", "2");
    store::delete_meta(store_.connection, meta_key::lookup_accounts);
    store::put_meta_json(store_.connection, meta_key::lookup_accounts, json::to_compact(std::vector{qrz, hq}));
    store::put_meta(store_.connection, meta_key::lookup_account, qrz);  // a write would delete it
    // true moves an account towards the front and false towards the end. QRZ is already first and
    // HamQTH already last, so neither call may write; the surviving single-account row shows it.
    move_lookup(store_, Provider::qrz, true);
    move_lookup(store_, Provider::ham_qth, false);
    EXPECT_TRUE(meta(meta_key::lookup_account));
    move_lookup(store_, Provider::qrz, false);
    EXPECT_EQ(load_lookup_accounts(store_), (std::vector<LookupAccount>{hq, qrz}));
    EXPECT_FALSE(meta(meta_key::lookup_account));
    move_lookup(store_, Provider::qrz, true);
    EXPECT_EQ(load_lookup_accounts(store_), (std::vector<LookupAccount>{qrz, hq}));
}

TEST_F(LookupAccounts, ClearRemovesAccountsThenTheirPasswords) {
    const auto qrz = set(Provider::qrz, "a", "1");
    const auto hq = set(Provider::ham_qth, "b", "2");
    // A provider clears that one account with its password; nullopt clears them all.
    clear_lookup_account(store_, Provider::ham_qth);
    EXPECT_EQ(load_lookup_accounts(store_), std::vector<LookupAccount>{qrz});
    EXPECT_EQ(storage_.backend->size(), 1u);
    set(Provider::ham_qth, "b", "2");
    clear_lookup_account(store_, std::nullopt);
    EXPECT_TRUE(load_lookup_accounts(store_).empty());
    EXPECT_EQ(storage_.backend->size(), 0u);
    // A failed list write removes no password.
    const auto again = set(Provider::qrz, "a", "1");
    // The list is written before passwords are removed. In the other order a failed write would
    // leave a listed account without its password.
    fail_list_writes();
    EXPECT_NE(error_of([&] { clear_lookup_account(store_, std::nullopt); }), "no error");
    EXPECT_EQ(password_of(again), "1");
    (void)hq;
}

TEST_F(LookupAccounts, DamagedPassword) {
    const auto qrz = set(Provider::qrz, "a", "1");
    // These bytes are not valid UTF-8. They replace the password under the same secret, so the
    // entry is found but cannot be read as text.
    storage_.replace(qrz.secret, "\xff\xfe");
    set_message_language(1);
    EXPECT_EQ(error_of([&] { password_of(qrz); }), "the password in the keychain is damaged");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { password_of(qrz); }), "hasło w magazynie kluczy jest uszkodzone");
}

TEST_F(LookupAccounts, ProfileCacheByTrimmedUpperCaseCallsign) {
    SourcedProfile result;
    result.profile.call = " sp5abc ";
    result.profile.provider = "QRZ XML";
    result.profile.country = "Poland";
    result.sources = {{"QTH", "HamQTH"}};
    // The row's key is trimmed and upper-cased, " sp5abc " giving SP5ABC, but the profile inside
    // keeps the call as it was, which the comparison with result below relies on.
    cache_lookup_profile(store_, result.profile.call, result);
    EXPECT_TRUE(meta("lookup_cache/SP5ABC"));
    EXPECT_EQ(load_cached_lookup_profile(store_, "Sp5Abc  "), result);
    EXPECT_FALSE(load_cached_lookup_profile(store_, "SP5XYZ"));
    // Unreadable or other versions read as absent.
    const std::string profile = R"({"call":"SP5ABC","provider":"p","observed_at":"2024-05-01T10:00:00Z"})";
    // In turn: version 1, no version, version 2 with a profile that lacks its provider and time,
    // and text that is not JSON. A bad cache row counts as a miss and raises no error.
    for (const std::string& stored :
         {R"({"version":1,"profile":)" + profile + "}", R"({"profile":)" + profile + "}",
          std::string(R"({"version":2,"profile":{"call":"SP5ABC","dxcc":269}})"), std::string("not json")}) {
        store::put_meta_json(store_.connection, "lookup_cache/SP5ABC", stored);
        EXPECT_FALSE(load_cached_lookup_profile(store_, "SP5ABC")) << stored;
    }
    // The same profile under version 2 is read, so the version alone made the first two cases
    // fail.
    store::put_meta_json(store_.connection, "lookup_cache/SP5ABC", R"({"version":2,"profile":)" + profile + "}");
    EXPECT_TRUE(load_cached_lookup_profile(store_, "sp5abc"));
    // ß upper-cases to SS.
    result.profile.call = "straße";
    cache_lookup_profile(store_, result.profile.call, result);
    EXPECT_TRUE(meta("lookup_cache/STRASSE"));
}

}  // namespace
}  // namespace korvale::logbooks
