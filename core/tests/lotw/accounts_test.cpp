// LoTW accounts and the upload settings on a real logbook, with the
// passwords in an in-memory credential store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logbooks/support/open_logbook.hpp"
#include "lotw/accounts.hpp"
#include "lotw/settings.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "support/error_of.hpp"

namespace korvale::lotw {
namespace {

using testing_support::error_of;

// Both texts do double duty in the case table below: besides being the expected errors, they mark
// a row as one that must be refused.
const std::string kLoginMessage = "Podaj login LoTW — zwykle to Twój znak.";
const std::string kPasswordMessage = "Podaj hasło do LoTW.";

class LotwAccounts : public logbooks::testing::OpenLogbook {
protected:
    // Gives back the error text of the attempt, or "no error" when it went through, so a test can
    // compare successes and refusals alike.
    std::string set(std::string_view user, std::string_view password) {
        return error_of([&] { set_lotw(s(), user, SecretBytes::from_text(password)); });
    }
    // Entries besides the device's own identity.
    std::size_t entries() const { return storage_.backend->size() - 1; }
    // The raw JSON of the setting, which lets a test check the exact stored form. "-" stands for a
    // missing row and so differs from an empty object.
    std::string stored() {
        return store::load_json_text_by_id(s().connection, store::Table::meta, store::meta_key::lotw_accounts)
            .value_or("-");
    }
};

TEST_F(LotwAccounts, LoginAndPasswordAreCheckedBeforeAnythingIsStored) {
    // login_or_error is either the login as it must be stored, trimmed and in upper case, or one
    // of the two messages.
    struct Case {
        std::string user, password, login_or_error;
    };
    // The longest password accepted; the last row adds one more character, 129 in all, and is
    // refused. Logins have the same kind of edge at 32 and 33 characters.
    const std::string p128(128, 'p');
    const std::vector<Case> cases = {
        {"  q5abc\t", "secret", "Q5ABC"},    {"Q5ABC/P", "secret", "Q5ABC/P"},
        {"q_5-abc", p128, "Q_5-ABC"},        {std::string(32, 'A'), "x", std::string(32, 'A')},
        {"Q5 ABC", "secret", kLoginMessage}, {"", "secret", kLoginMessage},
        {"   ", "secret", kLoginMessage},    {std::string(33, 'A'), "secret", kLoginMessage},
        {"Q5ABÇ", "secret", kLoginMessage},  {"Q5 ABC", "", kLoginMessage},  // the login is judged first
        {"Q5ABC", "", kPasswordMessage},     {"Q5ABC", p128 + "p", kPasswordMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // Counted afresh for each row, because the accepted rows before it leave their entries
        // behind.
        const std::size_t before = entries();
        const std::string error = set(c.user, c.password);
        if (c.login_or_error == kLoginMessage || c.login_or_error == kPasswordMessage) {
            EXPECT_EQ(error, c.login_or_error);
            // A refusal must come before the credential store is touched, otherwise a password
            // would stay there with no account naming it.
            EXPECT_EQ(entries(), before);
        } else {
            EXPECT_EQ(error, "no error");
            EXPECT_TRUE(load_lotw_accounts(s().connection).contains(c.login_or_error));
        }
    }
    // The password is taken as given: spaces are part of it.
    ASSERT_EQ(set("N0CALL", " pass word "), "no error");
    // The account holds only the id of its secret; the password itself has to be loaded from the
    // store by that id.
    const Account account = load_lotw_accounts(s().connection).at("N0CALL");
    EXPECT_EQ(storage_.store->load(account.secret).text(), " pass word ");
}

TEST_F(LotwAccounts, NewPasswordKeepsSinceAndReplacesTheEntry) {
    ASSERT_EQ(set("q5abc", "first"), "no error");
    Accounts accounts = load_lotw_accounts(s().connection);
    const Uuid first = accounts.at("Q5ABC").secret;
    // A new account starts with an empty since, and its key is the upper-case login although
    // "q5abc" was typed.
    EXPECT_EQ(stored(), R"({"Q5ABC":{"secret":")" + first.to_string() + R"(","since":""}})");
    // A download advanced the stamp meanwhile.
    accounts.at("Q5ABC").since = "2024-05-01 10:00:00";
    // Written past set_lotw, so the stamp changes while the secret stays the same.
    store::put_meta(s().connection, store::meta_key::lotw_accounts, accounts);

    // Typed in the other case this time; both spellings lead to the one account, so this is a
    // replacement and not a second login.
    ASSERT_EQ(set("Q5ABC", "second"), "no error");
    const Account now = load_lotw_accounts(s().connection).at("Q5ABC");
    EXPECT_NE(now.secret, first);
    EXPECT_EQ(now.since, "2024-05-01 10:00:00");
    // The new password gets its own id, and the entry under the old id is gone.
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(storage_.store->load(now.secret).text(), "second");

    // The view never carries the secret.
    ASSERT_EQ(set("AB1CD", "third"), "no error");
    // Sorted by login: AB1CD was added last and still comes first.
    EXPECT_EQ(json::write_compact(json::to_value(lotw_accounts(s().connection))),
              R"([{"since":"","user":"AB1CD"},{"since":"2024-05-01 10:00:00","user":"Q5ABC"}])");
}

TEST_F(LotwAccounts, FailuresLeaveNoOrphanEntryAndReportTheStoresError) {
    // The setting cannot be written: the new entry is taken out again.
    s().connection.execute_batch(
        "CREATE TEMP TRIGGER no_meta BEFORE INSERT ON meta BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    // The trigger aborts the insert into meta, which comes after the secret was stored. The count
    // of 0 below shows that the secret was removed again.
    EXPECT_NE(set("Q5ABC", "secret").find("disk full"), std::string::npos);
    EXPECT_EQ(entries(), 0u);
    // Dropped here, or the later successful call would fail on it as well.
    s().connection.execute_batch("DROP TRIGGER no_meta;");

    // The credential store refuses: nothing is written.
    storage_.backend->set_unavailable(true);
    EXPECT_NE(set("Q5ABC", "secret"), "no error");
    EXPECT_EQ(stored(), "-");
    storage_.backend->set_unavailable(false);

    // The old entry cannot be removed: reported, the account already updated.
    ASSERT_EQ(set("Q5ABC", "one"), "no error");
    const Uuid old = load_lotw_accounts(s().connection).at("Q5ABC").secret;
    storage_.backend->set_erase_fails(true);
    // The setting is switched to the new secret before the old one is erased. A failed erase
    // therefore gives an error, yet the account already points at the new password.
    EXPECT_NE(set("Q5ABC", "two"), "no error");
    EXPECT_NE(load_lotw_accounts(s().connection).at("Q5ABC").secret, old);
}

TEST_F(LotwAccounts, ClearRemovesOnlyTheExactLogin) {
    ASSERT_EQ(set("Q5ABC", "one"), "no error");
    ASSERT_EQ(set("N0CALL", "two"), "no error");
    // Unlike set_lotw, clearing neither folds case nor trims, so these three calls match nothing
    // and pass without an error.
    clear_lotw(s(), "q5abc");
    clear_lotw(s(), " Q5ABC");
    clear_lotw(s(), "NOBODY");
    EXPECT_EQ(lotw_accounts(s().connection).size(), 2u);
    EXPECT_EQ(entries(), 2u);
    clear_lotw(s(), "Q5ABC");
    EXPECT_EQ(lotw_accounts(s().connection), (std::vector<AccountView>{{"N0CALL", ""}}));
    EXPECT_EQ(entries(), 1u);
}

TEST_F(LotwAccounts, StoredRecordsReadAsWrittenByEarlierAndLaterVersions) {
    const std::string id = "4f3a2b1c-0d9e-4f8a-9b7c-6d5e4f3a2b1c";
    store::put_meta_json(s().connection, store::meta_key::lotw_accounts,
                         R"({"B":{"secret":")" + id + R"(","extra":[1]},"A":[")" + id + R"(","x"]})");
    // B is an object with an unknown field and no since; A is an array holding the secret and then
    // since. Both forms load, and the unknown field is ignored.
    EXPECT_EQ(lotw_accounts(s().connection), (std::vector<AccountView>{{"A", "x"}, {"B", ""}}));
    store::put_meta_json(s().connection, store::meta_key::lotw_accounts, R"({"A":{"since":"x"}})");
    // Only since may be absent. Column 18 is the inner closing brace, where the object ends
    // without its secret.
    EXPECT_EQ(error_of([&] { lotw_accounts(s().connection); }), "missing field `secret` at line 1 column 18");

    // Upload settings: absent reads empty; a chosen program keeps the locations.
    EXPECT_EQ(load_lotw_upload(s().connection), Upload{});
    // Outer white space is trimmed, while the space inside the path stays.
    set_tqsl(s(), "  /opt/TQSL app/tqsl \n");
    EXPECT_EQ(store::load_json_text_by_id(s().connection, store::Table::meta, store::meta_key::lotw_upload),
              R"({"tqsl":"/opt/TQSL app/tqsl","locations":{}})");
    // The array form again, the program first and the locations second; setting the program must
    // carry the locations over.
    store::put_meta_json(s().connection, store::meta_key::lotw_upload, R"(["/x",{"SP5ABC":"Home"}])");
    set_tqsl(s(), "/usr/bin/tqsl");
    EXPECT_EQ(load_lotw_upload(s().connection), (Upload{"/usr/bin/tqsl", {{"SP5ABC", "Home"}}}));
}

}  // namespace
}  // namespace korvale::lotw
