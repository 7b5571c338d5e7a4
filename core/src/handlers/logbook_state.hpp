#pragma once
// What several handler areas read of the open logbook and its installation:
// whether the logbook is ready and its name, its sync preferences as sync
// acts on them, and the update check's state. Here rather than in one area
// so that the areas that read them need not depend on each other.
#include <filesystem>
#include <optional>
#include <string>

#include "requests/arguments.hpp"
#include "session/session.hpp"
#include "store/sqlite.hpp"
#include "update/update_check.hpp"

namespace korvale::handlers {

// The display name of a ready logbook; none without a database or without a
// collection.
std::optional<std::string> read_logbook_name(session::Session& session);

// The logbook's sync preferences as sync acts on them: the defaults when
// none are stored, a version-0 record read as version 1 (lan on, internet
// kept only with start_on_launch, start_on_launch off). Writes nothing.
requests::SyncPreferences effective_sync_preferences(store::Connection& connection);

// The update check's state and where it came from.
struct StoredUpdateState {
    update::State state;
    bool from_file = false;  // update-check.json of the data folder, not the logbook
};
// update-check.json of the data folder; without it the record earlier
// versions kept in the logbook, else the defaults. Nothing is written.
StoredUpdateState read_update_state(session::Session& session);
inline update::State load_update_state(session::Session& session) { return read_update_state(session).state; }
// Writes update-check.json of the data folder, which is read first from then on.
void save_update_state(const std::filesystem::path& data_folder, const update::State& state);

}  // namespace korvale::handlers
