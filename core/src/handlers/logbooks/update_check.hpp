#pragma once
// The update check of the whole installation: its state in the data folder
// (or, before that file existed, in the active logbook), and the two
// requests that check and switch it.
#include <filesystem>
#include <string_view>

#include "base/time.hpp"
#include "handlers/logbook_state.hpp"
#include "http/client.hpp"
#include "session/session.hpp"
#include "update/update_check.hpp"

namespace korvale::handlers {

// The getter of the update check: the session's bounded GET (8 s, 2 MiB)
// over a client that outlives it.
update::Getter update_getter(const http::Client& client = http::curl_client());

// Both open the logbook's store first, so a logbook that is not set up
// answers as every other request does, and save the state even when
// nothing was fetched.
update::UpdateStatus handle_check_update(session::Session& session, bool now, const update::Getter& get,
                                         const Clock& clock = system_clock());
update::UpdateStatus handle_set_update_check(session::Session& session, bool enabled);

}  // namespace korvale::handlers
