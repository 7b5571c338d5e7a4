/*
 * Answers questions about the open logbook and the installation by reading stored records and
 * filling in defaults where there are none. Old forms of a record are converted in memory on each
 * read, and only save_update_state writes anything.
 */
#include "handlers/logbook_state.hpp"

#include <filesystem>
#include <system_error>

#include "logbooks/store.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace korvale::handlers {

namespace fs = std::filesystem;

std::optional<std::string> read_logbook_name(session::Session& session) {
    std::error_code ec;
    // With the error code, a folder that cannot be examined counts as having no logbook instead of
    // throwing.
    if (!fs::exists(session.folder() / logbooks::kDatabaseFile, ec)) return std::nullopt;
    store::Store s = session::open_joined_store(session);
    if (!store::has_context(s.connection)) return std::nullopt;
    return store::logbook_display_name(s.connection);
}

requests::SyncPreferences effective_sync_preferences(store::Connection& connection) {
    auto stored = store::load_json_by_id(connection, store::Table::meta, store::meta_key::sync_preferences,
                                         requests::sync_preferences_from_text);
    if (!stored) return requests::SyncPreferences{.version = 1};
    if (stored->version == 0) {
        stored->lan = true;
        // Must run before start_on_launch is cleared below: a record with internet on but
        // start_on_launch off ends with internet off.
        stored->internet = stored->start_on_launch && stored->internet;
        stored->start_on_launch = false;
        stored->version = 1;
    }
    return *stored;
}

StoredUpdateState read_update_state(session::Session& session) {
    // The file wins over the logbook's record, and the store is not opened when the file gives a
    // state.
    if (auto state = update::read_update_state(session.data_folder() / update::kStateFile)) return {*state, true};
    if (!fs::exists(session.folder() / logbooks::kDatabaseFile)) return {};
    store::Store s = session::open_joined_store(session);
    return {store::load_meta<update::State>(s.connection, store::meta_key::update_check).value_or(update::State{})};
}

void save_update_state(const fs::path& data_folder, const update::State& state) {
    update::write_update_state(data_folder / update::kStateFile, state);
}

}  // namespace korvale::handlers
