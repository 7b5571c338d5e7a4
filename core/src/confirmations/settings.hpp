#pragma once
// The stored settings of the confirmation services, kept as compact JSON in
// the logbook's meta table: eqsl_accounts_v1 and lotw_accounts_v1 (user
// name or login -> account) and lotw_upload_v1. An account names the
// credential-store entry of its password; the password never enters the
// logbook. Readers skip members they do not know; a record without secret
// does not read.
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

struct LotwAccount {
    Uuid secret;
    std::string since;  // the last-QSL stamp of the last download that advanced it
    bool operator==(const LotwAccount&) const = default;
};
// By login, in byte order.
using LotwAccounts = std::map<std::string, LotwAccount>;

struct LotwUpload {
    std::string tqsl;                              // the TQSL program path as the user set it
    std::map<std::string, std::string> locations;  // station callsign -> station location name
    bool operator==(const LotwUpload&) const = default;
};

// Both accounts read as "struct Account", as the stored text names them.
constexpr auto json_record(json::type_t<EqslAccount>) {
    return json::record<EqslAccount>("Account", json::field("secret", &EqslAccount::secret),
                                     json::defaulted("nickname", &EqslAccount::nickname))
        .skipping_unknown();
}
constexpr auto json_record(json::type_t<LotwAccount>) {
    return json::record<LotwAccount>("Account", json::field("secret", &LotwAccount::secret),
                                     json::defaulted("since", &LotwAccount::since))
        .skipping_unknown();
}
constexpr auto json_record(json::type_t<LotwUpload>) {
    return json::record<LotwUpload>("Upload", json::defaulted("tqsl", &LotwUpload::tqsl),
                                    json::defaulted("locations", &LotwUpload::locations))
        .skipping_unknown();
}

}  // namespace korvale::confirmations
