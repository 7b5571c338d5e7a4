#include "handlers/logbooks/update_check.hpp"

#include "logbooks/store.hpp"
#include "lookup/web_fetch.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::handlers {

namespace {

std::filesystem::path state_file(const std::filesystem::path& data_folder) { return data_folder / update::kStateFile; }

struct Loaded {
    update::State state;
    bool from_file = false;
};

Loaded load(session::Session& session) {
    if (auto state = update::read_update_state(state_file(session.data_folder()))) return {*state, true};
    if (!std::filesystem::exists(session.folder() / logbooks::kDatabaseFile)) return {};
    store::Store s = session::open_joined_store(session);
    return {store::load_meta<update::State>(s.connection, store::meta_key::update_check).value_or(update::State{})};
}

}  // namespace

update::State load_update_state(session::Session& session) { return load(session).state; }

void save_update_state(const std::filesystem::path& data_folder, const update::State& state) {
    update::write_update_state(state_file(data_folder), state);
}

update::Getter update_getter(const http::Client& client) {
    return [&client](const std::string& url) {
        const Bytes body = lookup::http_get(client, url);
        return std::string(body.begin(), body.end());
    };
}

update::UpdateStatus handle_check_update(session::Session& session, bool now, const update::Getter& get,
                                         const Clock& clock) {
    { store::Store s = session::open_joined_store(session); }
    const Loaded loaded = load(session);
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
