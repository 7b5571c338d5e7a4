/*
 * Keeps the map from callsign to credential entry in a meta setting, while the keys themselves go
 * through the secret store helpers. set_qrz is the one path that talks to QRZ, and it does so
 * before it stores anything.
 */
#include "qrz/accounts.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "platform/secure_storage.hpp"
#include "qrz/errors.hpp"
#include "qrz/messages.hpp"
#include "qrz/reply.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/secret_accounts.hpp"

namespace korvale::qrz {

namespace {

bool valid_callsign(std::string_view call) {
    // The limit counts bytes. Lower case is refused here, so the caller has to upper-case first.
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
    // " ab1/p " becomes "AB1/P". Only ASCII letters change, so a callsign with other letters fails
    // the check below.
    const std::string callsign = text::ascii_upper(text::trim(call));
    const SecretBytes prepared = SecretBytes::from_text(text::trim(key.text()));
    if (!valid_callsign(callsign)) throw Error(tr(messages::kEnterCallsign));
    if (!valid_key(prepared.text())) throw Error(tr(messages::kEnterKey));

    // The key is tried before anything of the store is read or written.
    qrz_result_error(qrz_request(service, prepared.text(), "STATUS"), prepared.text());

    // The previous account is ignored: the new record holds nothing but the new entry's id, so
    // nothing carries over when a key is replaced.
    store::put_secret_account<QrzAccountMap>(store, store::meta_key::qrz_logbook_accounts, callsign, prepared,
                                             [](const Uuid& secret, const Account*) { return Account{secret}; });
}

void clear_qrz(store::Store& store, std::string_view call) {
    // The name is neither trimmed nor upper-cased here, so "ab1" does not remove "AB1".
    store::erase_secret_account<QrzAccountMap>(store, store::meta_key::qrz_logbook_accounts, call);
}

SecretBytes load_qrz_key(platform::IdentityStore& secure_storage, const Account& account) {
    return platform::load_secret_text(secure_storage, account.secret);
}

}  // namespace korvale::qrz
