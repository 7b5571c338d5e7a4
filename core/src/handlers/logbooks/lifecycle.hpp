#pragma once
// The life of a logbook's database as its session sees it: creating it
// (init), naming it, and what the registry asks when logbooks are listed,
// switched or removed. A logbook folder is in one of three states: no
// database, a database without a collection (a device waiting to be paired
// in), or a database in a collection. Only the last has a name and counts as
// ready.
#include <optional>
#include <string>
#include <string_view>

#include "handlers/logbook_state.hpp"
#include "logbooks/registry.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

// The logbook name init stores: the text as given (not trimmed), only when it
// holds something besides white space and no device is being joined.
std::optional<std::string> optional_nonblank_text(const std::optional<std::string>& text, bool join_device);

// Creates the database in the session's folder under the trimmed device
// name. Without join_device it founds a new collection, then stores the
// logbook name (when there is one) and the listener mark; with join_device
// the database holds this device's identity only. A failed later write
// leaves the created database in place.
void handle_init(session::Session& session, const requests::Init& request);

// Checks no pairing of this device is under way, collects the logbook's
// secret ids, closes the session, then moves the database files into a
// "removed-<uuid>" folder all or nothing and deletes it, removes the logbook
// folder when empty and deletes the secrets. The session is closed
// afterwards whatever the outcome, once past the pairing check.
void remove_logbook_files(session::Session& session);

// remove_logbook_files for a logbook this device never joined; refuses one
// whose database holds a collection.
void discard_unjoined_logbook(session::Session& session);

}  // namespace korvale::handlers
