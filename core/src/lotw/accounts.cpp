/*
 * Manages LoTW logins in the logbook's settings while their passwords go to the credential store.
 * Reads load the whole map from one setting; changes go through the store's secret-account
 * helpers, which handle the setting and the password entry together. set_lotw normalises and
 * checks its input before calling them.
 */
#include "lotw/accounts.hpp"

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "platform/secure_storage.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/secret_accounts.hpp"

namespace korvale::lotw {

namespace {

constexpr Message kEnterLogin{"Podaj login LoTW — zwykle to Twój znak.",
                              "Enter the LoTW login — usually your callsign."};
constexpr Message kEnterPassword{"Podaj hasło do LoTW.", "Enter the LoTW password."};
constexpr std::size_t kLoginMax = 32;
constexpr std::size_t kPasswordMax = 128;

// Expects a login already in upper case; a lower-case letter is refused.
bool valid_login(std::string_view login) {
    if (login.empty() || login.size() > kLoginMax) return false;
    for (char c : login)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' || c == '_')) return false;
    return true;
}

}  // namespace

Accounts load_lotw_accounts(store::Connection& connection) {
    return store::load_meta<Accounts>(connection, store::meta_key::lotw_accounts).value_or(Accounts{});
}

std::vector<AccountView> lotw_accounts(store::Connection& connection) {
    std::vector<AccountView> out;
    // Copies just the login and the stamp, so the entry id stays behind.
    for (const auto& [user, account] : load_lotw_accounts(connection)) out.push_back({user, account.since});
    return out;
}

void set_lotw(store::Store& store, std::string_view user, const SecretBytes& password) {
    const std::string login = text::ascii_upper(text::trim(user));
    if (!valid_login(login)) throw Error(tr(kEnterLogin));
    if (password.empty() || password.size() > kPasswordMax) throw Error(tr(kEnterPassword));

    // A receive that advances since at the same moment cannot bring back a
    // replaced entry id: the map is re-read under the write lock.
    store::put_secret_account<Accounts>(store, store::meta_key::lotw_accounts, login, password,
                                        [](const Uuid& secret, const Account* replaced) {
                                            // replaced is null for a login not stored before,
                                            // which then starts with an empty since. Otherwise the
                                            // stamp is carried over, so a changed password does
                                            // not restart the downloads.
                                            return Account{secret, replaced ? replaced->since : std::string()};
                                        });
}

void clear_lotw(store::Store& store, std::string_view user) {
    // The user is passed on unchanged, so callers should give the login as lotw_accounts lists it,
    // not as the operator typed it.
    store::erase_secret_account<Accounts>(store, store::meta_key::lotw_accounts, user);
}

}  // namespace korvale::lotw
