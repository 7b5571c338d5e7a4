#pragma once
// The stored LoTW accounts as the receiving side reads and advances them:
// meta lotw_accounts_v1 maps each login to the credential-store entry of
// its password and the point the next report download starts from. The
// password never enters the logbook.
#include <map>
#include <string>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "store/sqlite.hpp"

namespace korvale::lotw {

struct Account {
    Uuid secret;        // names the credential-store entry of the password
    std::string since;  // the last-QSL stamp to download from; empty: from the start
    bool operator==(const Account&) const = default;
};
// By login, in byte order.
using Accounts = std::map<std::string, Account>;

// Read as "struct Account", as the stored text names it.
constexpr auto json_record(json::type_t<Account>) {
    return json::record<Account>("Account", json::field("secret", &Account::secret),
                                 json::defaulted("since", &Account::since))
        .skipping_unknown();
}

// The stored accounts; none when the setting is absent. A setting that does
// not read is the reader's error.
Accounts load_lotw_accounts(store::Connection& connection);

}  // namespace korvale::lotw
