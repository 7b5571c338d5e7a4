#pragma once
// The stored eQSL accounts, kept as compact JSON in the logbook's meta
// table under eqsl_accounts_v1 (user name -> account); the LoTW settings
// records are lotw's. An account names the credential-store entry of its
// password; the password never enters the logbook. The reader skips members
// it does not know; an account without secret does not read.
#include <map>
#include <string>

#include "base/ids.hpp"
#include "json/json.hpp"

namespace korvale::confirmations {

struct EqslAccount {
    Uuid secret;           // names the credential-store entry of the password
    std::string nickname;  // the account's QTH nickname
    bool operator==(const EqslAccount&) const = default;
};
// By user name, in byte order.
using EqslAccounts = std::map<std::string, EqslAccount>;

// Read as "struct Account", as the stored text names it.
constexpr auto json_record(json::type_t<EqslAccount>) {
    return json::record<EqslAccount>("Account", json::field("secret", &EqslAccount::secret),
                                     json::defaulted("nickname", &EqslAccount::nickname))
        .skipping_unknown();
}

}  // namespace korvale::confirmations
