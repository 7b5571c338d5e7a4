#pragma once
// The eQSL accounts of a logbook: the setting eqsl_accounts_v1 maps each
// eQSL user name to the credential-store entry that holds its password.
// Passwords never enter the logbook, and neither the entry id nor the
// password leaves the back end.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "confirmations/replies.hpp"
#include "confirmations/settings.hpp"
#include "store/store.hpp"

namespace korvale::eqsl {

using Account = confirmations::EqslAccount;
using Accounts = confirmations::EqslAccounts;
using AccountView = confirmations::EqslAccountView;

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
