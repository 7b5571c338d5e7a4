#pragma once
// The WSJT-X listener of one logbook session: replaced whenever its
// settings are stored, stopped with the session's other workers.
#include "session/session.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::session {

// With the listener slot locked throughout: stops the running listener,
// resets the status and, when the settings are enabled, starts a new one.
// A start that fails leaves the slot empty and its full text in the
// status's error, and is the result. "wsjtx state unavailable" when the
// slot is poisoned.
void apply_wsjtx_settings(Session& session, const wsjtx::Preferences& preferences);

// Stops the running listener, if any, and resets the status.
void stop_wsjtx_listener(Session& session);

}  // namespace korvale::session
