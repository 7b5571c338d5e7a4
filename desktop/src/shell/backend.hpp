#pragma once
// The back end the logbook-bound commands work on: the logbook registry of
// the data folder and the path grants with the workspace lock, made once at
// start-up, and the commands that carry the page's requests to it.
#include <filesystem>
#include <memory>
#include <string_view>

#include "handlers/files/path_grants.hpp"
#include "logbooks/registry.hpp"
#include "platform/secure_storage.hpp"
#include "session/session.hpp"
#include "shell/events.hpp"

namespace korvale::shell {

class CommandTable;
struct Services;

struct Backend {
    std::shared_ptr<logbooks::LogbookRegistry> registry;
    std::shared_ptr<handlers::PathGrants> grants = std::make_shared<handlers::PathGrants>();
    ~Backend();
};

// The back end of a logbook-bound command; fails naming the command when
// the host has none.
Backend& backend_of(Services& services, std::string_view command);

// Opens the logbooks of the data folder, sends their change and progress
// notices to the page as "korvale-changed" and "korvale-progress", and
// starts their background work. An error leaves nothing running.
// `files` moves a removed logbook's database files; tests put failures in.
std::shared_ptr<Backend> desktop_setup(const std::filesystem::path& data_folder, EventHub& events,
                                       std::shared_ptr<platform::IdentityStore> identities,
                                       std::shared_ptr<session::LogbookFiles> files = session::real_logbook_files());

// desktop_request, mobile_request and field_request, and the logbook
// commands: logbooks, equipment_sources, switch_logbook, add_logbook,
// logbook_removal and delete_logbook.
void add_request_commands(CommandTable& table);

}  // namespace korvale::shell
