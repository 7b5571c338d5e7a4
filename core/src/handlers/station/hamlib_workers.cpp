/*
 * Turns the stored rig and rotor settings into running threads: a polling worker for each device
 * and, when the address is local and an enabled launch matches, a daemon to serve it. Applying
 * settings stops the old poller, blanks its status, settles the daemon and then starts a new
 * poller, so a poller starts only after its daemon slot is up to date. Each slot has its own
 * mutex, held for the whole swap so that two requests cannot interleave. The callbacks keep a
 * plain pointer to the session, so the workers have to stop before the session goes away.
 */
#include "handlers/station/hamlib_workers.hpp"

#include <iostream>

#include "base/text.hpp"
#include "hamlib_client/rig_worker.hpp"
#include "hamlib_client/rotor_client.hpp"
#include "hamlib_client/rotor_worker.hpp"
#include "handlers/station/radio_names.hpp"
#include "handlers/station_status.hpp"
#include "model/operating.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"

namespace korvale::handlers {

namespace meta_key = store::meta_key;

namespace {

// Decides whether a daemon may be started here for that address. An empty host counts as local,
// and " LocalHost " matches after trimming and lowering; another name or address of this machine
// does not match and gets no daemon.
bool is_local_host(std::string_view host) {
    const std::string h = text::ascii_lower(text::trim(host));
    return h.empty() || h == "127.0.0.1" || h == "localhost" || h == "::1" || h == "[::1]";
}

std::vector<model::RadioLaunch> load_rig_launches(store::Store& store) {
    return store::load_meta<std::vector<model::RadioLaunch>>(store.connection, meta_key::rig_launch)
        .value_or(std::vector<model::RadioLaunch>{});
}

// The stored value may itself be null, so a missing key and a stored null both come out as no
// launch.
std::optional<model::Launch> load_rotor_launch(store::Store& store) {
    return store::load_meta<std::optional<model::Launch>>(store.connection, meta_key::rotor_launch)
        .value_or(std::nullopt);
}

std::string first_item(std::string_view rig_text) {
    const auto items = model::split_list_value(rig_text);
    return items.empty() ? std::string() : std::string(text::trim(items.front()));
}

}  // namespace

std::optional<std::string> load_hamlib_folder(store::Store& store) {
    try {
        return store::load_meta<std::optional<std::string>>(store.connection, meta_key::hamlib_folder)
            .value_or(std::nullopt);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Fills only the two switches, host and port. The list of radios stays empty in the result, so it
// serves as an address and not as settings to look a radio up in again.
model::rig::Preferences hamlib_radio_address(const model::rig::Preferences& settings, std::string_view rig_text) {
    model::rig::Preferences out;
    out.enabled = settings.enabled;
    out.tune = settings.tune;
    if (const auto radio = find_hamlib_radio(settings, rig_text)) {
        out.host = std::string(text::trim(radio->host));
        out.port = radio->port;
    } else {
        out.host = std::string(text::trim(settings.host));
        out.port = settings.port;
    }
    return out;
}

std::optional<RigTarget> resolve_operating_equipment(store::Store& store, const model::rig::Preferences& settings,
                                                     std::string_view rig_text) {
    if (!settings.enabled) return std::nullopt;
    // A separator only hints at a list; the stored rig_custom flag decides. If that flag cannot be
    // read, the text is treated as an ordinary one and its first item is followed.
    if (rig_text.find_first_of(",;") != std::string_view::npos) {
        try {
            if (store::load_operating(store.connection).rig_custom) return std::nullopt;
        } catch (const Error&) {
        }
    }
    std::vector<model::RadioLaunch> launches;
    try {
        launches = load_rig_launches(store);
    } catch (const Error&) {
    }
    const std::string first = first_item(rig_text);
    const auto radio = find_hamlib_radio(settings, rig_text);
    // With enabled_only a switched-off launch does not count; without it, the name alone is
    // enough. Case and outer spaces are ignored.
    auto launch_named = [&](bool enabled_only) {
        for (const auto& l : launches)
            if ((!enabled_only || l.launch.enabled) && text::ascii_iequals(text::trim(l.radio), first)) return true;
        return false;
    };
    // The name is set but no Hamlib radio was found for it. For "B": launches holding an enabled B
    // go on with the settings' own address; launches with only A, or with B disabled, give no
    // target. Without launches, a non-empty list of radios gives none, while an empty one falls
    // back to the settings' address.
    if (!first.empty() && !radio) {
        if (!launches.empty() ? !launch_named(true) : !settings.radios.empty()) return std::nullopt;
    }
    RigTarget target;
    target.address.host = std::string(text::trim(radio ? radio->host : settings.host));
    target.address.port = radio ? radio->port : settings.port;
    target.address.enabled = true;
    target.address.tune = settings.tune;
    // A name that neither a radio nor a launch knows leaves target.name empty. Two such names in
    // turn therefore give equal targets, and polling is not restarted between them.
    if (!first.empty() && (radio || launch_named(false))) target.name = first;
    return target;
}

// Only stops the threads; parking the rotator happens in close(), which needs the session.
HamlibStationWorkers::~HamlibStationWorkers() { stop_all(); }

// Restarts polling only when the operating context points to another target, so a change that
// keeps the same radio leaves the connection alone. A disabled rig returns early without stopping
// anything; switching off goes through apply_rig_settings.
void HamlibStationWorkers::apply_operating(session::Session& session, store::Store& store) {
    const auto rig = store::load_meta<model::rig::Preferences>(store.connection, meta_key::rig);
    if (!rig || !rig->enabled) return;
    const model::Operating operating = store::load_operating(store.connection);
    const auto target = resolve_operating_equipment(store, *rig, operating.my_rig);
    {
        // The lock has to end before the call below, which takes the same non-recursive mutex
        // again.
        std::lock_guard lock(rig_target_mutex_);
        if (rig_target_ == target) return;
    }
    apply_rig_settings(session, store, *rig);
}

void HamlibStationWorkers::apply_rig_settings(session::Session& session, store::Store& store,
                                              const model::rig::Preferences& settings) {
    std::lock_guard slot(rig_slot_mutex_);
    rig_worker_.reset();  // stops and joins
    // Blanked only after the old poller has been joined; otherwise a last reading of the former
    // radio could overwrite the empty status.
    auto& status = session.slot<StationStatus>().rig;
    try {
        status.with([](auto& s) { s = hamlib_client::rig::Status{}; });
    } catch (const Error&) {
    }
    // Launches are matched by radio name, so a missing name is filled in and stored before the
    // target is resolved, which reads the launches from the store again.
    if (auto launches = store::load_meta<std::vector<model::RadioLaunch>>(store.connection, meta_key::rig_launch)) {
        const auto names = radio_names_in_use(store);
        if (name_unnamed_launch(*launches, names, settings))
            store::put_meta(store.connection, meta_key::rig_launch, *launches);
    }
    std::string rig_text;
    try {
        rig_text = store::load_operating(store.connection).my_rig;
    } catch (const Error&) {
    }
    const auto target = resolve_operating_equipment(store, settings, rig_text);
    std::optional<RigTarget> previous;
    {
        std::lock_guard lock(rig_target_mutex_);
        previous = std::exchange(rig_target_, target);
    }
    // The stored frequency came with the former radio, so moving from one target to a different
    // one drops it. A first start or a switch-off has only one of the two targets and keeps it.
    if (previous && target && *previous != *target) {
        model::Operating operating = store::load_operating(store.connection);
        if (operating.frequency_hz) {
            operating.frequency_hz.reset();
            store::save_operating(store.connection, std::move(operating));
        }
    }
    std::optional<hamlib_daemons::DaemonConfig> config;
    // The first enabled launch with the target's name wins. An empty target name matches only a
    // launch whose own name is empty.
    if (target && is_local_host(target->address.host)) {
        for (const auto& l : load_rig_launches(store))
            if (l.launch.enabled && text::ascii_iequals(text::trim(l.radio), target->name)) {
                config = hamlib_daemons::DaemonConfig{l.launch, load_hamlib_folder(store), std::nullopt,
                                                      target->address.port, model::HamlibTool::rig};
                break;
            }
    }
    // Called even without a config, and before the early return, because that is what stops a
    // daemon left over from a local radio when the rig is now off or remote.
    update_hamlib_daemon(rig_daemon_mutex_, rig_daemon_, session.slot<StationStatus>().rig_daemon, session,
                         std::move(config));
    if (!target) return;
    session::Session* s = &session;
    hamlib_client::RigContext context;
    // Opens a store of its own because the worker outlives this call, and with it the caller's
    // store reference.
    context.follow = [s](const std::optional<hamlib_client::RigReading>& previous_reading,
                         const hamlib_client::RigReading& current) {
        store::Store own = open_joined_store(*s);
        return hamlib_client::follow_rig_into_operating(own, previous_reading, current);
    };
    context.notify = [s] { s->notify_changed(); };
    context.sends = &session.slot<StationStatus>().rig_sends;
    context.poll_interval = timing_.rig_poll;
    context.reconnect_pause = timing_.reconnect;
    rig_worker_ = hamlib_client::start_rig_poll(target->address.host, target->address.port, status, std::move(context));
}

void HamlibStationWorkers::apply_rotor_settings(session::Session& session, const model::rotor::Preferences& settings) {
    // Checked before anything is stopped, so invalid settings throw and leave the running poller
    // and daemon as they were.
    if (auto valid = model::rotor::validate_rotor_preferences(settings); !valid) throw valid.error();
    std::lock_guard slot(rotor_slot_mutex_);
    rotor_worker_.reset();
    auto& status = session.slot<StationStatus>().rotor;
    try {
        status.with([](auto& s) { s = hamlib_client::rotor::Status{}; });
    } catch (const Error&) {
    }
    std::optional<hamlib_daemons::DaemonConfig> config;
    if (settings.enabled && model::rotor::rotor_host_is_local(settings)) {
        store::Store store = open_joined_store(session);
        const auto launch = load_rotor_launch(store);
        if (launch && launch->enabled) {
            config = hamlib_daemons::DaemonConfig{*launch, load_hamlib_folder(store), std::nullopt, settings.port,
                                                  model::HamlibTool::rotor};
            // Limits go to the daemon only as a pair: 0 and 450 are passed on, while a minimum
            // alone leaves them unset.
            if (settings.min_az && settings.max_az) config->limits = std::pair{*settings.min_az, *settings.max_az};
        }
    }
    update_hamlib_daemon(rotor_daemon_mutex_, rotor_daemon_, session.slot<StationStatus>().rotor_daemon, session,
                         std::move(config));
    if (!settings.enabled) return;
    session::Session* s = &session;
    rotor_worker_ = hamlib_client::start_rotor_poll(
        settings, status, {[s] { s->notify_changed(); }, timing_.rotor_poll, timing_.reconnect});
}

void HamlibStationWorkers::update_hamlib_daemon(std::mutex& slot_mutex,
                                                std::optional<hamlib_daemons::DaemonWorker>& slot,
                                                Guarded<hamlib_daemons::DaemonStatus>& status,
                                                session::Session& session,
                                                std::optional<hamlib_daemons::DaemonConfig> config) {
    std::lock_guard lock(slot_mutex);
    // An equal config keeps the daemon running, so saving unrelated settings does not interrupt
    // it. Any difference, such as another port, stops the old one first and then starts the new
    // one.
    if (slot && config && slot->config == *config) return;
    if (slot) {
        hamlib_daemons::stop_worker_thread(*slot);
        slot.reset();
    }
    if (!config) return;
    session::Session* s = &session;
    slot = hamlib_daemons::start_daemon_worker(
        std::move(*config), status, [s] { s->notify_changed(); }, timing_.supervisor);
}

// Parks the rotator before stopping the threads, and only if it is being polled and the stored
// settings enable both it and park_on_exit. An Error on the way is logged and does not keep
// stop_all() from running.
void HamlibStationWorkers::close(session::Session& session) {
    bool rotor_running;
    {
        std::lock_guard lock(rotor_slot_mutex_);
        rotor_running = rotor_worker_.has_value();
    }
    if (rotor_running) {
        try {
            store::Store store = open_joined_store(session);
            const auto rotor = store::load_meta<model::rotor::Preferences>(store.connection, meta_key::rotor);
            if (rotor && rotor->enabled && rotor->park_on_exit)
                hamlib_client::park_rotor(*rotor, session.slot<StationStatus>().rotor);
        } catch (const Error& e) {
            std::cerr << "rotor parking on exit: " << e.full_text() << "\n";
        }
    }
    stop_all();
}

// Pollers stop before the daemons they talk to, so none of them sees its daemon vanish and tries
// to reconnect. Each mutex is released before the next is taken. A second call finds empty slots
// and does nothing, which the destructor relies on after close().
void HamlibStationWorkers::stop_all() {
    {
        std::lock_guard lock(rotor_slot_mutex_);
        rotor_worker_.reset();
    }
    {
        std::lock_guard lock(rig_slot_mutex_);
        rig_worker_.reset();
    }
    for (auto [m, slot] :
         {std::pair{&rig_daemon_mutex_, &rig_daemon_}, std::pair{&rotor_daemon_mutex_, &rotor_daemon_}}) {
        std::lock_guard lock(*m);
        if (*slot) hamlib_daemons::stop_worker_thread(**slot);
        slot->reset();
    }
}

// True means that a polling worker was started, not that the rotator answers.
bool HamlibStationWorkers::rotor_polling() {
    std::lock_guard lock(rotor_slot_mutex_);
    return rotor_worker_.has_value();
}

// Returns a copy, so the caller's list stays valid when another thread replaces or clears the
// cache. Entries do not expire by themselves.
std::optional<hamlib_daemons::ModelList> HamlibStationWorkers::cached_models(const std::string& program) {
    std::lock_guard lock(cache_mutex_);
    const auto it = cache_.find(program);
    if (it == cache_.end()) return std::nullopt;
    return it->second;
}

void HamlibStationWorkers::cache_models(const std::string& program, const hamlib_daemons::ModelList& list) {
    std::lock_guard lock(cache_mutex_);
    cache_[program] = list;
}

void HamlibStationWorkers::clear_models() {
    std::lock_guard lock(cache_mutex_);
    cache_.clear();
}

std::shared_ptr<HamlibStationWorkers> hamlib_station_workers(StationTiming timing) {
    return std::make_shared<HamlibStationWorkers>(std::move(timing));
}

}  // namespace korvale::handlers
