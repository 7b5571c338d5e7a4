#include "qrz/accounts.hpp"

#include <optional>

#include "base/error.hpp"
#include "base/text.hpp"
#include "platform/secure_storage.hpp"
#include "qrz/errors.hpp"
#include "qrz/messages.hpp"
#include "qrz/reply.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/sqlite.hpp"

namespace korvale::qrz {

namespace {

bool valid_callsign(std::string_view call) {
    if (call.empty() || call.size() > 32) return false;
    for (char c : call)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/')) return false;
    return true;
}

bool valid_key(std::string_view key) {
    if (key.empty() || key.size() > 128) return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

}  // namespace

QrzAccountMap load_qrz_accounts(store::Connection& connection) {
    return store::load_meta<QrzAccountMap>(connection, store::meta_key::qrz_logbook_accounts).value_or(QrzAccountMap{});
}

std::vector<std::string> qrz_accounts(store::Connection& connection) {
    std::vector<std::string> out;
    for (const auto& [call, account] : load_qrz_accounts(connection)) out.push_back(call);
    return out;
}

void set_qrz(store::Store& store, const QrzLogbookService& service, std::string_view call, const SecretBytes& key) {
    const std::string callsign = text::ascii_upper(text::trim(call));
    const SecretBytes prepared = SecretBytes::from_text(text::trim(key.text()));
    if (!valid_callsign(callsign)) throw Error(tr(messages::kEnterCallsign));
    if (!valid_key(prepared.text())) throw Error(tr(messages::kEnterKey));

    // The key is tried before anything of the store is read or written.
    qrz_result_error(qrz_request(service, prepared.text(), "STATUS"), prepared.text());

    // Read and written back under the write lock, so two changes at once
    // cannot lose one another.
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    QrzAccountMap accounts = load_qrz_accounts(store.connection);
    const Uuid secret = new_uuid_v4();
    store.identity_store->create(secret, prepared.view());
    std::optional<Account> replaced;
    if (auto it = accounts.find(callsign); it != accounts.end()) replaced = it->second;
    accounts[callsign] = Account{secret};
    try {
        store::put_meta(store.connection, store::meta_key::qrz_logbook_accounts, accounts);
        tx.commit();
    } catch (const Error&) {
        // The map never named the new entry: take it out again.
        try {
            store.identity_store->remove(secret);
        } catch (const Error&) {
        }
        throw;
    }
    if (replaced) store.identity_store->remove(replaced->secret);
}

void clear_qrz(store::Store& store, std::string_view call) {
    std::optional<Uuid> removed;
    {
        store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
        QrzAccountMap accounts = load_qrz_accounts(store.connection);
        const auto it = accounts.find(std::string(call));
        if (it == accounts.end()) return;
        removed = it->second.secret;
        accounts.erase(it);
        store::put_meta(store.connection, store::meta_key::qrz_logbook_accounts, accounts);
        tx.commit();
    }
    store.identity_store->remove(*removed);
}

SecretBytes load_qrz_key(platform::IdentityStore& secure_storage, const Account& account) {
    return platform::load_secret_text(secure_storage, account.secret);
}

}  // namespace korvale::qrz
