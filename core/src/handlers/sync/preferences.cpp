/*
 * Stores the sync preferences as one JSON value in the store's metadata. The switches go through
 * rewrite_preferences, which changes only its own fields, while set_sync_preferences replaces the
 * whole value with the caller's.
 */
#include "handlers/sync/preferences.hpp"

#include "base/error.hpp"
#include "handlers/logbook_state.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/sqlite.hpp"

namespace korvale::handlers {

namespace {

void write_preferences(store::Store& store, requests::SyncPreferences preferences) {
    // The parameter is a copy, so stamping the version leaves the caller's value alone and
    // overrides any version it brought.
    preferences.version = 1;
    store::put_meta_json(store.connection, store::meta_key::sync_preferences,
                         requests::sync_preferences_to_text(preferences));
}

// Read, change and write back under one write transaction, so that two
// writers never lose each other's switch.
template <class Change>
void rewrite_preferences(session::Session& session, Change&& change) {
    store::Store store = session::open_joined_store(session);
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    // This read has to follow the immediate transaction: with the write lock held, no other switch
    // can be stored between it and the commit.
    requests::SyncPreferences preferences = effective_sync_preferences(store.connection);
    change(preferences);
    write_preferences(store, preferences);
    tx.commit();
}

}  // namespace

void set_sync_preferences(session::Session& session, const requests::SyncPreferences& preferences) {
    // Both bounds are allowed values, and the check precedes opening the store.
    if (preferences.retry_seconds < kShortestRetry || preferences.retry_seconds > kLongestRetry)
        throw Error("retry interval must be between 60 and 3600 seconds");
    store::Store store = session::open_joined_store(session);
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    write_preferences(store, preferences);
    tx.commit();
}

void enable_sync_preferences(session::Session& session) {
    rewrite_preferences(session, [](requests::SyncPreferences& p) { p.lan = true; });
}

void enable_internet_preferences(session::Session& session) {
    rewrite_preferences(session, [](requests::SyncPreferences& p) { p.internet = true; });
}

void set_network_preferences(session::Session& session, bool lan, bool internet) {
    // Both switches change in one transaction, so no reader sees one without the other.
    rewrite_preferences(session, [&](requests::SyncPreferences& p) {
        p.lan = lan;
        p.internet = internet;
    });
}

}  // namespace korvale::handlers
