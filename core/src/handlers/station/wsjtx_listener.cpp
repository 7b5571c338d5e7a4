#include "handlers/station/wsjtx_listener.hpp"

#include <optional>

#include "contact_cache/contact_cache.hpp"
#include "handlers/station_status.hpp"
#include "logbooks/store.hpp"
#include "session/session.hpp"
#include "store/authorize.hpp"
#include "wsjtx/listener.hpp"

namespace korvale::handlers {
namespace {

void reset_status(session::Session& session) {
    try {
        session.slot<StationStatus>().wsjtx.with([](wsjtx::Status& s) { s = wsjtx::Status{}; });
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
wsjtx::ListenerContext listener_context(session::Session& session) {
    wsjtx::ListenerContext context;
    context.open_store = [folder = session.folder(), identities = session.store_context(),
                          authorization = session.write_authorization()] {
        store::Store store = logbooks::open_store(folder, identities);
        store.authorization = authorization;
        return store;
    };
    // The session joins the thread before it goes away, and keeps its
    // slots until then.
    context.live_keys = [slot = &session.slot<contact_cache::ContactCacheSlot>()](store::Store& store) {
        const auto cache = contact_cache::cached_contacts(*slot, store);
        return wsjtx::live_contact_keys(*cache->contacts);
    };
    context.notify = [target = &session] { target->notify_changed(); };
    context.closed = session.shutdown_flag();
    return context;
}

}  // namespace

void apply_wsjtx_settings(session::Session& session, const wsjtx::Preferences& preferences) {
    std::optional<Error> failure;
    session.slot<WsjtxListener>().with([&](std::optional<wsjtx::ListenerHandle>& slot) {
        stop_running(slot);
        reset_status(session);
        if (!preferences.enabled) return;
        try {
            slot = wsjtx::start_wsjtx_listener(preferences, session.slot<StationStatus>().wsjtx,
                                               listener_context(session));
        } catch (const Error& e) {
            failure = e;  // the status shows it already, in the language of the moment it is read
        }
    });
    if (failure) throw *failure;
}

void WsjtxListener::stop(session::Session& session) {
    try {
        stop_wsjtx_listener(session);
    } catch (const Error&) {
        // a poisoned slot: nothing can reach the listener any more
    }
}

void stop_wsjtx_listener(session::Session& session) {
    session.slot<WsjtxListener>().with([&](std::optional<wsjtx::ListenerHandle>& slot) {
        stop_running(slot);
        reset_status(session);
    });
}

}  // namespace korvale::handlers
