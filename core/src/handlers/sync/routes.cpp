/*
 * Brings the running network routes in line with two switches and keeps the text of a failed
 * attempt in the session's connection state. A switch request stores the preferences and then
 * applies them; a retry reads the stored ones back and goes through the same apply-and-record
 * step. That step rethrows after recording, so the request fails visibly while the retry swallows
 * the error.
 */
#include "handlers/sync/routes.hpp"

#include "base/error.hpp"
#include "base/messages.hpp"
#include "handlers/logbook_state.hpp"
#include "handlers/sync/preferences.hpp"
#include "session_network/discovery.hpp"
#include "session_network/lan.hpp"
#include "session_network/p2p.hpp"
#include "store/authorize.hpp"

namespace korvale::handlers {

void connect_peers(session::Session& session) {
    bool joined = false;
    {
        // The store lives only in this block and is released before the listener starts; `joined`
        // is all that leaves it.
        store::Store store = session::open_joined_store(session);
        std::optional<store::SignedGrant> own;
        try {
            own = store::own_device_grant(store);
        } catch (const Error&) {
            // no grant yet: the listener still answers whoever pairs
        }
        // A failed check throws before any listener starts, while a missing grant merely skips the
        // check.
        if (own) store::check_device_grant(store, *own, own->body.device.transport_key);
        try {
            store::require_context(store);
            joined = true;
        } catch (const Error&) {
        }
    }
    session_network::start_lan_listener(session.shared(), session_network::lan_port());
    if (joined) session_network::start_discovery(session.shared(), true);
}

void start_internet_listener(session::Session& session) { session_network::start_p2p_listener(session.shared()); }

void apply_network_switches(session::Session& session, bool lan, bool internet) {
    if (lan) {
        connect_peers(session);
    } else {
        session_network::stop_discovery(session);
        session_network::stop_lan_listener(session);
    }
    if (internet) {
        start_internet_listener(session);
        return;
    }
    session_network::close_session_endpoint(session);
    session.notify_changed();
}

namespace {

void apply_or_record(session::Session& session, bool lan, bool internet) {
    try {
        apply_network_switches(session, lan, internet);
    } catch (const Error& e) {
        // Recording can itself fail. That second error is dropped, so the rethrow below still
        // raises the original one.
        try {
            session.connection_state().with([&](session::ConnectionState& s) { s.network_error = e.full_text(); });
        } catch (const Error&) {
        }
        throw;
    }
}

}  // namespace

void switch_network(session::Session& session, bool lan, bool internet) {
    // Stored before applied: when applying fails, the new switches are already on record for a
    // later retry to read.
    set_network_preferences(session, lan, internet);
    apply_or_record(session, lan, internet);
}

void retry_network_failure(session::Session& session) {
    try {
        const bool failed =
            session.connection_state().with([](session::ConnectionState& s) { return s.network_error.has_value(); });
        if (!failed) return;
        requests::SyncPreferences preferences;
        {
            store::Store store = session::open_joined_store(session);
            preferences = effective_sync_preferences(store.connection);
        }
        apply_or_record(session, preferences.lan, preferences.internet);
    } catch (const Error&) {
        // recorded as the network error, or nothing to try again
    }
    // Reached after a successful and a failed retry alike, but not when no error was standing.
    session.notify_changed();
}

}  // namespace korvale::handlers
