#include "eqsl/accounts.hpp"

#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::eqsl {

Accounts load_eqsl_accounts(store::Connection& connection) {
    return store::load_meta<Accounts>(connection, store::meta_key::eqsl_accounts).value_or(Accounts{});
}

std::vector<AccountView> eqsl_accounts(store::Connection& connection) {
    std::vector<AccountView> out;
    for (const auto& [user, account] : load_eqsl_accounts(connection)) out.push_back({user, account.nickname});
    return out;
}

void clear_eqsl(store::Store& store, std::string_view user) {
    Accounts accounts = load_eqsl_accounts(store.connection);
    const auto it = accounts.find(std::string(user));
    if (it == accounts.end()) return;
    const Uuid secret = it->second.secret;
    accounts.erase(it);
    store::put_meta(store.connection, store::meta_key::eqsl_accounts, accounts);
    store.identity_store->remove(secret);
}

}  // namespace korvale::eqsl
