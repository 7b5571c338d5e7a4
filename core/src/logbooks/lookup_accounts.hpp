#pragma once
// A logbook's callbook accounts (meta lookup_accounts, at most one per
// provider, in the order lookups try them) and its cache of looked-up
// profiles. Passwords live in the store's secure storage under each
// account's secret; the database never holds one. Each change reads and
// writes the list inside its own BEGIN IMMEDIATE transaction, so the caller
// must not hold one.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/secret.hpp"
#include "model/lookup_records.hpp"
#include "store/store.hpp"

namespace korvale::logbooks {

using model::CachedProfile;
using model::LookupAccount;
using model::Provider;
using model::SourcedProfile;

// meta lookup_accounts; else the single account of the earlier meta
// lookup_account; else none.
std::vector<LookupAccount> load_lookup_accounts(store::Store& store);
std::optional<LookupAccount> first_lookup_account(store::Store& store);

// Stores the password under a new secret, then the account in the place of
// the provider's earlier one (whose password is then removed) or at the
// end. When the list cannot be written the new password is removed again.
LookupAccount set_lookup_account(store::Store& store, Provider provider, std::string_view username,
                                 const SecretBytes& password);
// Swaps the provider's account with its neighbour; writes nothing at the
// ends or without an account.
void move_lookup(store::Store& store, Provider provider, bool earlier);
// Removes the provider's account (every account without one) and then
// their passwords.
void clear_lookup_account(store::Store& store, std::optional<Provider> provider);

struct SplitAccounts {
    std::vector<LookupAccount> removed;
    std::vector<LookupAccount> kept;
};
SplitAccounts remove_lookup_account_entry(const std::vector<LookupAccount>& accounts, std::optional<Provider> provider);
// Writes meta lookup_accounts, then deletes the earlier lookup_account.
void store_lookup_accounts(store::Store& store, const std::vector<LookupAccount>& accounts);

// The account's password; "the password in the keychain is damaged" when
// it is not UTF-8.
SecretBytes read_lookup_password(platform::IdentityStore& secure_storage, const LookupAccount& account);

// Caches under lookup_cache/ and the trimmed, upper-cased callsign that was
// asked for, whatever call the directory's answer names.
void cache_lookup_profile(store::Store& store, std::string_view callsign, const SourcedProfile& result);
// Forgets every stored answer; the number forgotten.
std::int64_t clear_cached_lookup_profiles(store::Store& store);
// None when absent, unreadable or of another version.
std::optional<SourcedProfile> load_cached_lookup_profile(store::Store& store, std::string_view callsign);

}  // namespace korvale::logbooks
