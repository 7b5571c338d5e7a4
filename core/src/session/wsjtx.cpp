/*
 * Replaces the WSJT-X listener thread of a logbook when its settings are applied, and stops it on
 * request. Both entry points hold the listener slot's guard throughout, so two calls cannot
 * interleave; they join the old thread, clear the status and, for enabled settings, start a new
 * listener.
 */
#include "session/wsjtx.hpp"

#include <optional>

#include "logbooks/store.hpp"
#include "wsjtx/listener.hpp"

namespace korvale::session {
namespace {

void reset_status(Session& session) {
    try {
        session.station_status().wsjtx.with([](wsjtx::Status& s) { s = wsjtx::Status{}; });
    } catch (const Error&) {
    }
}

void stop_running(std::optional<wsjtx::ListenerHandle>& slot) {
    if (!slot) return;
    slot->stop_and_join();
    slot.reset();
}

// A store handle of the logbook's own for each logged contact; the thread
// holds no reference to the session for it.
wsjtx::ListenerContext listener_context(Session& session) {
    wsjtx::ListenerContext context;
    // Captures copies of the folder and the shared pointers, so opening a store does not touch the
    // session. It also goes past the connection pool and the opening steps.
    context.open_store = [folder = session.folder(), identities = session.store_context(),
                          authorization = session.write_authorization()] {
        store::Store store = logbooks::open_store(folder, identities);
        store.authorization = authorization;
        return store;
    };
    // The session joins the thread before it goes away.
    context.notify = [target = &session] { target->notify_changed(); };
    context.closed = session.shutdown_flag();
    return context;
}

}  // namespace

void apply_wsjtx_settings(Session& session, const wsjtx::Preferences& preferences) {
    std::optional<Error> failure;
    session.wsjtx_listener().with([&](std::optional<wsjtx::ListenerHandle>& slot) {
        // The join comes before the reset, so the old listener cannot write into the cleared
        // status.
        stop_running(slot);
        reset_status(session);
        if (!preferences.enabled) return;
        try {
            slot = wsjtx::start_wsjtx_listener(preferences, session.station_status().wsjtx, listener_context(session));
        } catch (const Error& e) {
            // Kept and thrown after the guard is released: an exception leaving the guarded
            // section would poison the slot.
            failure = e;
            try {
                session.station_status().wsjtx.with([&](wsjtx::Status& s) { s.error = e.full_text(); });
            } catch (const Error&) {
            }
        }
    });
    if (failure) throw *failure;
}

void stop_wsjtx_listener(Session& session) {
    session.wsjtx_listener().with([&](std::optional<wsjtx::ListenerHandle>& slot) {
        stop_running(slot);
        reset_status(session);
    });
}

}  // namespace korvale::session
