#pragma once
// Maps of outside-service accounts kept in meta, each account naming its
// password's entry in the secure storage. The map is re-read and saved
// under the write lock, so that two changes at once cannot lose one
// another or leave an entry that nothing names.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/secret.hpp"
#include "store/rows.hpp"
#include "store/sqlite.hpp"
#include "store/store.hpp"

namespace korvale::store {

// Stores the password under a new entry and makes map[name] the account
// that make(new_entry, replaced) gives (replaced: the account it takes the
// place of, or null). The replaced entry is removed once the map is saved;
// the new one, when the save fails.
template <class Map, class Make>
void put_secret_account(Store& store, std::string_view key, const std::string& name, const SecretBytes& password,
                        Make make) {
    using Account = typename Map::mapped_type;
    Transaction tx(store.connection, Transaction::Kind::immediate);
    Map accounts = load_meta<Map>(store.connection, key).value_or(Map{});
    const Uuid secret = new_uuid_v4();
    store.identity_store->create(secret, password.view());
    std::optional<Account> replaced;
    if (const auto it = accounts.find(name); it != accounts.end()) replaced = it->second;
    accounts[name] = make(secret, replaced ? &*replaced : static_cast<const Account*>(nullptr));
    try {
        put_meta(store.connection, key, accounts);
        tx.commit();
    } catch (const Error&) {
        try {
            store.identity_store->remove(secret);
        } catch (const Error&) {
        }
        throw;
    }
    if (replaced) store.identity_store->remove(replaced->secret);
}

// Takes map[name] out, then its secure-storage entry; nothing when the map
// has no such account.
template <class Map>
void erase_secret_account(Store& store, std::string_view key, std::string_view name) {
    std::optional<Uuid> removed;
    {
        Transaction tx(store.connection, Transaction::Kind::immediate);
        Map accounts = load_meta<Map>(store.connection, key).value_or(Map{});
        const auto it = accounts.find(std::string(name));
        if (it == accounts.end()) return;
        removed = it->second.secret;
        accounts.erase(it);
        put_meta(store.connection, key, accounts);
        tx.commit();
    }
    store.identity_store->remove(*removed);
}

}  // namespace korvale::store
