#pragma once
// The gates in front of the request entry for the shell's commands: the
// workspace lock with its view check (the view that sent a command must
// still show the active logbook, and the active logbook cannot change while
// the command runs), and for desktop_request the refusal of exports that
// need a save dialog and the exchange of path tokens for chosen paths.
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "handlers/files/path_grants.hpp"
#include "json/json.hpp"
#include "logbooks/registry.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"

namespace korvale::dispatch {

using ReadGuard = std::shared_lock<handlers::WorkspaceLock>;
using WriteGuard = std::unique_lock<handlers::WorkspaceLock>;

// "logbook changed; reopen this view" unless `logbook` is the active id,
// byte for byte.
void check_view_logbook(logbooks::LogbookRegistry& registry, std::string_view logbook);
ReadGuard read_workspace(handlers::PathGrants& grants, logbooks::LogbookRegistry& registry, std::string_view logbook);
// Also forgets every path grant: no token outlives a change of logbook.
WriteGuard write_workspace(handlers::PathGrants& grants, logbooks::LogbookRegistry& registry, std::string_view logbook);

// The active logbook's session; "the active logbook is missing" when none.
std::shared_ptr<session::Session> active_session(logbooks::LogbookRegistry& registry);

json::Value guarded_desktop_request(handlers::PathGrants& grants, session::Session& session, std::string_view logbook,
                                    requests::Request request);

// The kinds whose facts let a mobile (field) front end send them; "command
// is unavailable on mobile" for the rest, without running them.
bool admitted_on_mobile(const requests::Request& request) noexcept;
json::Value mobile_request_gate(session::Session& session, requests::Request request);

}  // namespace korvale::dispatch
