#pragma once
// The QRZ logbooks of a logbook: the setting qrz_logbook_accounts_v1 maps
// each logbook's callsign to the credential-store entry that holds its
// Logbook API key. The key never enters the database, a reply or a log.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/secret.hpp"
#include "json/json.hpp"
#include "qrz/service.hpp"
#include "store/store.hpp"

namespace korvale::qrz {

struct Account {
    Uuid secret;  // names the credential-store entry of the key
    bool operator==(const Account&) const = default;
};
// By callsign (trimmed, ASCII upper case), in byte order.
using QrzAccountMap = std::map<std::string, Account>;

constexpr auto json_record(json::type_t<Account>) {
    return json::record<Account>("Account", json::field("secret", &Account::secret)).skipping_unknown();
}

// The stored map; empty without the setting. A setting that does not read
// is the reader's error.
QrzAccountMap load_qrz_accounts(store::Connection& connection);

// The request qrz_accounts: the callsigns in byte order.
std::vector<std::string> qrz_accounts(store::Connection& connection);

// The request set_qrz: the callsign trimmed and upper-cased (1-32 bytes of
// A-Z 0-9 /), the key trimmed (1-128 bytes of A-Z a-z 0-9 -), both checked
// before anything is sent; then one STATUS exchange judged by
// qrz_result_error; only then is the key stored under a new entry and the
// map written (an entry it replaces removed afterwards).
void set_qrz(store::Store& store, const QrzLogbookService& service, std::string_view call, const SecretBytes& key);

// The request clear_qrz: removes the account named exactly by call from
// the map, then its key. An account that is not there changes nothing.
void clear_qrz(store::Store& store, std::string_view call);

// The account's key from the credential store (wiped when released);
// "the password in the keychain is damaged" when it is not UTF-8.
SecretBytes load_qrz_key(platform::IdentityStore& secure_storage, const Account& account);

}  // namespace korvale::qrz
