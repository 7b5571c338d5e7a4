#pragma once
// One turn of a logbook's background thread: whether to sync now, by the
// stored sync preferences, and how long to sleep before the next turn.
#include <chrono>
#include <functional>

#include "session/session.hpp"

namespace korvale::handlers {

// Runs the sync request through the request entry, as the sync button does.
using SyncRunner = std::function<void(session::Session&)>;

// The delay until the next turn: 300 s while the logbook has no database or
// has not joined, else its retry_seconds held within 60..3600. When
// automatic sync is on it first tries the Internet route (if switched on)
// and then syncs (if any route is on); a failed sync is thrown, so that the
// thread waits its own failure pause.
std::chrono::seconds logbook_background_step(session::Session& session, const SyncRunner& run_sync);

}  // namespace korvale::handlers
