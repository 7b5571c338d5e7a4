#pragma once
// The WSJT-X listener of one logbook session: replaced whenever its
// settings are stored, stopped with the session's other workers.
#include <optional>
#include <string>

#include "base/threads.hpp"
#include "wsjtx/listener.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::session {
class Session;
}  // namespace korvale::session

namespace korvale::handlers {

// The session slot of the running listener, if any; "wsjtx state
// unavailable" once poisoned.
struct WsjtxListener : Guarded<std::optional<wsjtx::ListenerHandle>> {
    WsjtxListener() : Guarded(std::string("wsjtx state unavailable")) {}
    void stop(session::Session& session);
};

// With the listener slot locked throughout: stops the running listener,
// resets the status and, when the settings are enabled, starts a new one.
// A start that fails leaves the slot empty and its full text in the
// status's error, and is the result. "wsjtx state unavailable" when the
// slot is poisoned.
void apply_wsjtx_settings(session::Session& session, const wsjtx::Preferences& preferences);

// Stops the running listener, if any, and resets the status.
void stop_wsjtx_listener(session::Session& session);

}  // namespace korvale::handlers
