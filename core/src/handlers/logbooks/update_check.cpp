/*
 * Runs or switches the update check on a state kept across requests and answers with the resulting
 * status. Both handlers open the store first, read the state, change a local copy and write that
 * copy to the data folder. The network is reached only through the getter that the caller passes
 * in.
 */
#include "handlers/logbooks/update_check.hpp"

#include "http/web_fetch.hpp"
#include "logbooks/store.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::handlers {

update::Getter update_getter(const http::Client& client) {
    return [&client](const std::string& url) {
        const Bytes body = http::http_get(client, url);
        return std::string(body.begin(), body.end());
    };
}

update::UpdateStatus handle_check_update(session::Session& session, bool now, const update::Getter& get,
                                         const Clock& clock) {
    { store::Store s = session::open_joined_store(session); }
    const StoredUpdateState loaded = read_update_state(session);
    // The check works on this copy, so the loaded state stays unchanged as the baseline that
    // decides whether a write is needed.
    update::State state = loaded.state;
    const update::UpdateStatus status = update::check_update(state, get, format_date(clock.now()), now);
    // A file that already says this is left alone, byte for byte.
    if (!loaded.from_file || state != loaded.state) save_update_state(session.data_folder(), state);
    return status;
}

update::UpdateStatus handle_set_update_check(session::Session& session, bool enabled) {
    { store::Store s = session::open_joined_store(session); }
    update::State state = load_update_state(session);
    state.enabled = enabled;
    save_update_state(session.data_folder(), state);
    return update::update_status(state);
}

}  // namespace korvale::handlers
