#pragma once
// Storing the WSJT-X listener's settings and putting them into force at
// once: every call restarts the listener, so its counters start again.
#include "requests/request.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

// Refuses a port below 1024 before anything is written, stores the
// settings, then applies them; a listener that cannot start is the error,
// with the settings stored and its reason in the status.
void set_wsjtx_settings(session::Session& session, const requests::Wsjtx& request);

}  // namespace korvale::handlers
