#pragma once
// The LoTW accounts of a logbook: the setting lotw_accounts_v1 maps each
// login to the credential-store entry that holds its password and to the
// last-QSL stamp of its last report download. Passwords never enter the
// logbook, and neither the entry id nor the password leaves the back end.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/secret.hpp"
#include "json/json.hpp"
#include "store/store.hpp"

namespace korvale::lotw {

struct Account {
    Uuid secret;        // names the credential-store entry of the password
    std::string since;  // the stamp the next download starts from; empty before the first
    bool operator==(const Account&) const = default;
};
// By login (trimmed, ASCII upper case), in byte order.
using Accounts = std::map<std::string, Account>;

// Read as "struct Account", as the stored text names it; members a later
// version adds are passed over.
constexpr auto json_record(json::type_t<Account>) {
    return json::record<Account>("Account", json::field("secret", &Account::secret),
                                 json::defaulted("since", &Account::since))
        .skipping_unknown();
}

// An account as the front end sees it: never its secret.
struct AccountView {
    std::string user;
    std::string since;
    bool operator==(const AccountView&) const = default;
};
constexpr auto json_record(json::type_t<AccountView>) {
    return json::record<AccountView>("AccountView", json::field("user", &AccountView::user),
                                     json::field("since", &AccountView::since));
}

// The stored accounts; none when the setting is absent. A setting that does
// not read is the reader's error.
Accounts load_lotw_accounts(store::Connection& connection);

// The request lotw_accounts: the accounts in login byte order.
std::vector<AccountView> lotw_accounts(store::Connection& connection);

// The request set_lotw: the login trimmed and upper-cased (1-32 of A-Z 0-9
// - / _), the password as given (1-128 bytes), both checked before anything
// is touched. The password goes under a new entry; the account keeps the
// since of the one it replaces, whose entry is removed once the setting is
// saved. A failed save leaves no new entry behind.
void set_lotw(store::Store& store, std::string_view user, const SecretBytes& password);

// The request clear_lotw: removes the account named exactly by user (no
// trimming, case significant), then its password entry. An account that is
// not there changes nothing.
void clear_lotw(store::Store& store, std::string_view user);

}  // namespace korvale::lotw
