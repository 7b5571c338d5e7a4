/*
 * Keeps the eQSL accounts as one map under a single meta key, while each password lies apart in
 * the credential store, tied to its account by the secret id. Every read of the map goes through
 * load_eqsl_accounts; changes go through the store's secret-account helpers, which handle map and
 * password together. set_eqsl does its checks before that write, so refused input changes nothing.
 */
#include "eqsl/accounts.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "eqsl/messages.hpp"
#include "platform/secure_storage.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/secret_accounts.hpp"
#include "store/settings.hpp"

namespace korvale::eqsl {

namespace {

// Sizes count bytes, and a letter outside ASCII fails at its first byte. "SP-1234" passes only
// when listener is true.
bool valid_user(std::string_view user, bool listener) {
    if (user.empty() || user.size() > 32) return false;
    for (const char c : user) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                        (listener && c == '-');
        if (!ok) return false;
    }
    return true;
}

}  // namespace

Accounts load_eqsl_accounts(store::Connection& connection) {
    return store::load_meta<Accounts>(connection, store::meta_key::eqsl_accounts).value_or(Accounts{});
}

std::vector<AccountView> eqsl_accounts(store::Connection& connection) {
    std::vector<AccountView> out;
    for (const auto& [user, account] : load_eqsl_accounts(connection)) out.push_back({user, account.nickname});
    return out;
}

void set_eqsl(store::Store& store, std::string_view user, const SecretBytes& password, std::string_view nickname) {
    const std::string name = text::ascii_upper(text::trim(user));
    const std::string qth(text::trim(nickname));
    // Any value other than exactly "yes" leaves the hyphen forbidden.
    const bool listener = store::read_setting(store.connection, "listener") == "yes";
    if (!valid_user(name, listener)) throw Error(tr(messages::kEnterUser));
    if (password.empty() || password.size() > 128) throw Error(tr(messages::kEnterPassword));
    if (qth.size() > 64 || !(qth.empty() || text::free_of_controls(qth))) throw Error(tr(messages::kNicknameTooLong));

    // The callback ignores the earlier account, so saving again with an empty nickname drops the
    // one stored before.
    store::put_secret_account<Accounts>(store, store::meta_key::eqsl_accounts, name, password,
                                        [&qth](const Uuid& secret, const Account*) {
                                            return Account{secret, qth};
                                        });
}

void clear_eqsl(store::Store& store, std::string_view user) {
    store::erase_secret_account<Accounts>(store, store::meta_key::eqsl_accounts, user);
}

SecretBytes load_eqsl_password(store::Store& store, const Account& account) {
    SecretBytes password = store.identity_store->load(account.secret);
    // Checked here so that callers can put the password into text without testing it again.
    if (const auto bad = text::validate_utf8(password.text())) throw Error(text::utf8_error_text(*bad));
    return password;
}

std::vector<Uuid> eqsl_account_secrets(store::Connection& connection) {
    std::vector<Uuid> out;
    for (const auto& [user, account] : load_eqsl_accounts(connection)) out.push_back(account.secret);
    return out;
}

}  // namespace korvale::eqsl
