/*
 * Keeps the ordered list of callbook accounts and a cache of looked-up profiles in the store's
 * meta table, with passwords in secure storage. The two places share no transaction, so the order
 * of steps keeps them in line: a new password is stored before the list names it, and an old one
 * is removed only after the list without it is committed. Changes to accounts load the list, edit
 * it in memory and write it back whole under the write lock. Cache entries are separate rows keyed
 * by callsign.
 */
#include "logbooks/lookup_accounts.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "logbooks/messages.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/sqlite.hpp"

namespace korvale::logbooks {

namespace {

// Writing, reading and clearing the cache must agree on this key form. " abc " and "ABC" lead to
// the same entry.
std::string cache_key(std::string_view callsign) {
    return store::meta_key::family(store::meta_key::lookup_cache_prefix, text::to_upper(text::trim(callsign)));
}

}  // namespace

// The list wins whenever it is present, even when it is empty, so an account from the earlier key
// does not come back after the list has been cleared.
std::vector<LookupAccount> load_lookup_accounts(store::Store& store) {
    if (auto list = store::load_meta<std::vector<LookupAccount>>(store.connection, store::meta_key::lookup_accounts))
        return std::move(*list);
    if (auto one = store::load_meta<LookupAccount>(store.connection, store::meta_key::lookup_account))
        return {std::move(*one)};
    return {};
}

std::optional<LookupAccount> first_lookup_account(store::Store& store) {
    auto list = load_lookup_accounts(store);
    if (list.empty()) return std::nullopt;
    return list.front();
}

// Opens no transaction of its own. The callers here hold one, so the new list and the removal of
// the earlier key take effect together.
void store_lookup_accounts(store::Store& store, const std::vector<LookupAccount>& accounts) {
    store::put_meta(store.connection, store::meta_key::lookup_accounts, accounts);
    store::delete_meta(store.connection, store::meta_key::lookup_account);
}

// The user name is trimmed before it is tested and stored, so one made of blanks is refused. The
// password is tested for emptiness only and kept as given. Both tests run before anything is
// written.
LookupAccount set_lookup_account(store::Store& store, Provider provider, std::string_view username,
                                 const SecretBytes& password) {
    const std::string_view user = text::trim(username);
    if (user.empty()) throw Error(messages::enter_a_user_name());
    if (password.empty()) throw Error(messages::enter_a_password());
    // The list is read and written back under the write lock, so two
    // changes at once cannot lose one another.
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    auto list = load_lookup_accounts(store);

    const Uuid secret = new_uuid_v4();
    // Stored before the list is saved, so a committed account never names a secret that was not
    // created.
    store.identity_store->create(secret, password.view());
    LookupAccount account{provider, std::string(user), secret};
    std::optional<LookupAccount> replaced;
    auto same = std::find_if(list.begin(), list.end(), [&](const LookupAccount& a) { return a.provider == provider; });
    if (same != list.end()) {
        // Copied before the entry is overwritten, since its secret is needed after the commit to
        // remove the old password.
        replaced = *same;
        *same = account;
    } else {
        list.push_back(account);
    }
    try {
        store_lookup_accounts(store, list);
        tx.commit();
    } catch (const Error& e) {
        // The list never named the new secret: take it out again.
        try {
            store.identity_store->remove(secret);
        } catch (const Error&) {
            // Both the save and the cleanup failed, so the message names the entry left behind and
            // keeps the save error as the cause.
            throw Error(
                fmt::format("saving the account failed; remove orphan secure-storage entry {}", secret.to_string()), e);
        }
        throw;
    }
    // Only after the commit: had the save failed, the old account would still be in the list and
    // need its password.
    if (replaced) store.identity_store->remove(replaced->secret);
    return account;
}

// In the list A, B, C, moving B earlier gives B, A, C. The early returns leave the transaction
// without a commit, which changes nothing as nothing was written.
void move_lookup(store::Store& store, Provider provider, bool earlier) {
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    auto list = load_lookup_accounts(store);
    auto it = std::find_if(list.begin(), list.end(), [&](const LookupAccount& a) { return a.provider == provider; });
    if (it == list.end()) return;
    if (earlier) {
        if (it == list.begin()) return;
        std::iter_swap(it, it - 1);
    } else {
        if (it + 1 == list.end()) return;
        std::iter_swap(it, it + 1);
    }
    store_lookup_accounts(store, list);
    tx.commit();
}

// Without a provider all accounts count as removed. Both lists keep the original order, so the
// lookup order of the remaining accounts is unchanged.
SplitAccounts remove_lookup_account_entry(const std::vector<LookupAccount>& accounts,
                                          std::optional<Provider> provider) {
    SplitAccounts out;
    for (const auto& a : accounts) (!provider || a.provider == *provider ? out.removed : out.kept).push_back(a);
    return out;
}

// The passwords go last, so a failed write leaves the accounts listed with their passwords in
// place. A provider without an account removes nothing, but the list is still written back.
void clear_lookup_account(store::Store& store, std::optional<Provider> provider) {
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    auto split = remove_lookup_account_entry(load_lookup_accounts(store), provider);
    store_lookup_accounts(store, split.kept);
    tx.commit();
    for (const auto& a : split.removed) store.identity_store->remove(a.secret);
}

SecretBytes read_lookup_password(platform::IdentityStore& secure_storage, const LookupAccount& account) {
    return platform::load_secret_text(secure_storage, account.secret);
}

void cache_lookup_profile(store::Store& store, std::string_view callsign, const SourcedProfile& result) {
    // The version is stored beside the profile so that a reader can reject entries written in
    // another form.
    store::put_meta(store.connection, cache_key(callsign), CachedProfile{model::kCachedProfileVersion, result});
}

std::int64_t clear_cached_lookup_profiles(store::Store& store) {
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    const std::int64_t removed = store::delete_meta_family(store.connection, store::meta_key::lookup_cache_prefix);
    tx.commit();
    return removed;
}

// An entry that does not parse or has another version counts as a miss, the same as no entry, and
// stays in the table until it is overwritten or cleared. Reading the row happens outside the try,
// so database errors still reach the caller.
std::optional<SourcedProfile> load_cached_lookup_profile(store::Store& store, std::string_view callsign) {
    auto text = store::load_json_text_by_id(store.connection, store::Table::meta, cache_key(callsign));
    if (!text) return std::nullopt;
    try {
        auto cached = json::from_text<CachedProfile>(*text);
        if (cached.version != model::kCachedProfileVersion) return std::nullopt;
        return std::move(cached.sourced);
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace korvale::logbooks
