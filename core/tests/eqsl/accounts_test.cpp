/*
 * Checks how eQSL accounts are listed and removed, where the account setting lies in the database
 * and the passwords in a separate credential store, joined by a secret id. The fixture writes both
 * sides, then reads through its own connection while clearing goes through a second store on the
 * same file. Each test therefore sees what was really written, and the size of the credential
 * store shows whether a password went with its account.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eqsl/accounts.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/support/fresh_db.hpp"
#include "store/support/identity_store.hpp"
#include "support/error_of.hpp"

namespace korvale::eqsl {
namespace {

using testing_support::error_of;

class EqslAccounts : public store::testing::FreshDatabase {
protected:
    // Opens a second connection to the database file that c_ reads, with the same credential store
    // that keep fills; otherwise clearing an account could not find its password.
    store::Store open() {
        return store::Store{ids_.store,
                            store::Connection::open(dir_ / "korvale.sqlite3", store::Connection::Mode::read_write)};
    }
    // Stores the accounts with a password entry each.
    void keep(const std::vector<std::string>& users) {
        // Starts from an empty map and stores it whole, so a call describes the full set of
        // accounts and does not add to an earlier one.
        Accounts accounts;
        for (const std::string& user : users) {
            const Uuid secret = new_uuid_v4();
            ids_.store->create(secret, as_bytes(std::string_view("password of " + user)));
            accounts[user] = Account{secret, "QTH " + user};
        }
        store::put_meta(c_, store::meta_key::eqsl_accounts, accounts);
    }
    store::testing::MemoryIdentities ids_;
};

TEST_F(EqslAccounts, ListedInUserNameByteOrder) {
    EXPECT_TRUE(eqsl_accounts(c_).empty());
    // Given out of order on purpose. By bytes, "A" (0x41) comes before "a" (0x61) and "b" (0x62);
    // an order that ignores case could not tell the first two apart.
    keep({"b", "A", "a"});
    EXPECT_EQ(eqsl_accounts(c_), (std::vector<AccountView>{{"A", "QTH A"}, {"a", "QTH a"}, {"b", "QTH b"}}));
    EXPECT_EQ(json::write_compact(json::to_value(eqsl_accounts(c_)[0])), R"({"nickname":"QTH A","user":"A"})");
    // Members a later version adds are passed over; a broken setting is an error.
    store::put_meta_json(c_, store::meta_key::eqsl_accounts,
                         R"({"X":{"secret":"4f3a2b1c-0d9e-4f8a-9b7c-6d5e4f3a2b1c","nickname":"n","since":1}})");
    EXPECT_EQ(eqsl_accounts(c_), (std::vector<AccountView>{{"X", "n"}}));
    store::put_meta_json(c_, store::meta_key::eqsl_accounts, R"({"X":{"nickname":"n"}})");
    // Column 21 is the brace that closes the inner object: the missing member is noticed once the
    // account has been read to its end.
    EXPECT_EQ(error_of([&] { eqsl_accounts(c_); }), "missing field `secret` at line 1 column 21");
}

TEST_F(EqslAccounts, ClearRemovesTheAccountAndItsPassword) {
    keep({"N0CALL", "SP5ABC"});
    store::Store s = open();
    ASSERT_EQ(ids_.backend->size(), 2u);
    // Exact names only: another case or a missing account changes nothing.
    clear_eqsl(s, "n0call");
    clear_eqsl(s, "NOBODY");
    EXPECT_EQ(eqsl_accounts(c_).size(), 2u);
    EXPECT_EQ(ids_.backend->size(), 2u);

    clear_eqsl(s, "N0CALL");
    EXPECT_EQ(eqsl_accounts(c_), (std::vector<AccountView>{{"SP5ABC", "QTH SP5ABC"}}));
    EXPECT_EQ(ids_.backend->size(), 1u);

    // The credential store fails: the error passes up, the setting stays written.
    ids_.backend->set_unavailable(true);
    // The account has left the setting even though deleting its password failed, so no listed
    // account is left pointing at a password that may be gone.
    EXPECT_NE(error_of([&] { clear_eqsl(s, "SP5ABC"); }), "no error");
    EXPECT_TRUE(eqsl_accounts(c_).empty());
}

TEST_F(EqslAccounts, ClearWithoutSettingWritesNothing) {
    store::Store s = open();
    clear_eqsl(s, "N0CALL");
    // Loaded directly, because eqsl_accounts returns an empty list both for a missing setting and
    // for an empty one, and the difference matters here.
    EXPECT_FALSE(store::load_meta<Accounts>(c_, store::meta_key::eqsl_accounts).has_value());
}

}  // namespace
}  // namespace korvale::eqsl
