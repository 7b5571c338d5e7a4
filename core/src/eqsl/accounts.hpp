#pragma once
// The eQSL accounts of a logbook: the setting eqsl_accounts_v1 maps each
// eQSL user name to the credential-store entry that holds its password.
// Passwords never enter the logbook, and neither the entry id nor the
// password leaves the back end.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "store/store.hpp"

namespace korvale::eqsl {

struct Account {
    Uuid secret;           // names the credential-store entry of the password
    std::string nickname;  // the account's QTH nickname
    bool operator==(const Account&) const = default;
};
// By user name, in byte order.
using Accounts = std::map<std::string, Account>;

// What the front end sees of an account.
struct AccountView {
    std::string user;
    std::string nickname;
    bool operator==(const AccountView&) const = default;
};

// Stored settings skip members they do not know.
constexpr auto json_record(json::type_t<Account>) {
    return json::record<Account>("Account", json::field("secret", &Account::secret),
                                 json::defaulted("nickname", &Account::nickname))
        .skipping_unknown();
}
constexpr auto json_record(json::type_t<AccountView>) {
    return json::record<AccountView>("AccountView", json::field("user", &AccountView::user),
                                     json::field("nickname", &AccountView::nickname));
}

// The stored accounts; none when the setting is absent. A setting that does
// not read is the reader's error.
Accounts load_eqsl_accounts(store::Connection& connection);

// The request eqsl_accounts: the accounts in user-name byte order.
std::vector<AccountView> eqsl_accounts(store::Connection& connection);

// The request clear_eqsl: removes the account named exactly by user (no
// trimming, case significant) from the setting, then its password entry.
// An account that is not there changes nothing. A failure to remove the
// entry is the request's error, with the setting already written.
void clear_eqsl(store::Store& store, std::string_view user);

}  // namespace korvale::eqsl
