#pragma once
// The eQSL accounts of a logbook: the setting eqsl_accounts_v1 maps each
// eQSL user name to the credential-store entry that holds its password.
// Passwords never enter the logbook, and neither the entry id nor the
// password leaves the back end.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/secret.hpp"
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

// The request set_eqsl: the user name trimmed and upper-cased (1 to 32
// letters, digits and "/", and "-" in a listener's logbook), the password
// as typed (1 to 128 bytes), the nickname trimmed (at most 64 bytes, no
// controls). The password goes to a new credential-store entry; an account
// of the same name is replaced and its old entry removed once the setting
// names the new one. A failed write leaves no entry behind.
void set_eqsl(store::Store& store, std::string_view user, const SecretBytes& password, std::string_view nickname);

// The request clear_eqsl: removes the account named exactly by user (no
// trimming, case significant) from the setting, then its password entry.
// An account that is not there changes nothing. A failure to remove the
// entry is the request's error, with the setting already written.
void clear_eqsl(store::Store& store, std::string_view user);

// The account's password from the credential store, wiped when released;
// stored bytes that are not UTF-8 fail with the decoder's description.
SecretBytes load_eqsl_password(store::Store& store, const Account& account);

// The credential-store ids of every account, in user order, for the
// removal of the logbook.
std::vector<Uuid> eqsl_account_secrets(store::Connection& connection);

}  // namespace korvale::eqsl
