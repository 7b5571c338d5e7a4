#include "lotw/accounts.hpp"

#include <optional>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "platform/secure_storage.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/sqlite.hpp"

namespace korvale::lotw {

namespace {

constexpr Message kEnterLogin{"Podaj login LoTW — zwykle to Twój znak.",
                              "Enter the LoTW login — usually your callsign."};
constexpr Message kEnterPassword{"Podaj hasło do LoTW.", "Enter the LoTW password."};
constexpr std::size_t kLoginMax = 32;
constexpr std::size_t kPasswordMax = 128;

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
    for (const auto& [user, account] : load_lotw_accounts(connection)) out.push_back({user, account.since});
    return out;
}

void set_lotw(store::Store& store, std::string_view user, const SecretBytes& password) {
    const std::string login = text::ascii_upper(text::trim(user));
    if (!valid_login(login)) throw Error(tr(kEnterLogin));
    if (password.empty() || password.size() > kPasswordMax) throw Error(tr(kEnterPassword));

    // Read and written back under the write lock: a receive that advances
    // since at the same moment cannot bring back a replaced entry id.
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    Accounts accounts = load_lotw_accounts(store.connection);
    const Uuid secret = new_uuid_v4();
    store.identity_store->create(secret, password.view());
    std::optional<Account> replaced;
    if (auto it = accounts.find(login); it != accounts.end()) replaced = it->second;
    accounts[login] = Account{secret, replaced ? replaced->since : std::string()};
    try {
        store::put_meta(store.connection, store::meta_key::lotw_accounts, accounts);
        tx.commit();
    } catch (const Error&) {
        // The setting never named the new entry: take it out again.
        try {
            store.identity_store->remove(secret);
        } catch (const Error&) {
        }
        throw;
    }
    if (replaced) store.identity_store->remove(replaced->secret);
}

void clear_lotw(store::Store& store, std::string_view user) {
    std::optional<Uuid> removed;
    {
        store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
        Accounts accounts = load_lotw_accounts(store.connection);
        const auto it = accounts.find(std::string(user));
        if (it == accounts.end()) return;
        removed = it->second.secret;
        accounts.erase(it);
        store::put_meta(store.connection, store::meta_key::lotw_accounts, accounts);
        tx.commit();
    }
    store.identity_store->remove(*removed);
}

}  // namespace korvale::lotw
