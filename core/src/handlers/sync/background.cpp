/*
 * Decides in one turn whether a logbook syncs and how long its thread sleeps afterwards.
 * Preferences are copied out of the store first, so the store is closed again before the network
 * work begins.
 */
#include "handlers/sync/background.hpp"

#include <algorithm>
#include <filesystem>

#include "base/error.hpp"
#include "handlers/logbook_state.hpp"
#include "handlers/sync/preferences.hpp"
#include "handlers/sync/routes.hpp"
#include "logbooks/store.hpp"

namespace korvale::handlers {

namespace {

constexpr std::chrono::seconds kIdle{300};

// EXISTS yields exactly one row, 0 or 1, so the single step needs no check.
bool has_context(store::Store& store) {
    store::Statement q(store.connection, "SELECT EXISTS(SELECT 1 FROM meta WHERE id='context')");
    q.step();
    return q.integer(0) != 0;
}

}  // namespace

std::chrono::seconds logbook_background_step(session::Session& session, const SyncRunner& run_sync) {
    std::error_code ec;
    if (!std::filesystem::exists(session.folder() / logbooks::kDatabaseFile, ec)) return kIdle;
    requests::SyncPreferences preferences;
    {
        store::Store store = session::open_joined_store(session);
        if (!has_context(store)) return kIdle;
        preferences = effective_sync_preferences(store.connection);
    }
    // Clamped before the enabled check, so a logbook with sync off sleeps this long too: a stored
    // 10 becomes 60.
    const std::chrono::seconds delay{std::clamp(preferences.retry_seconds, kShortestRetry, kLongestRetry)};
    if (!preferences.enabled) return delay;
    if (preferences.internet) {
        try {
            start_internet_listener(session);
        } catch (const Error&) {
            // the sync below says what it could not reach
        }
    }
    if ((preferences.lan || preferences.internet) && run_sync) run_sync(session);
    return delay;
}

}  // namespace korvale::handlers
