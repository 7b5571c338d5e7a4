#include "handlers/station/station_workers.hpp"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

#include "base/error.hpp"
#include "handlers/station/wsjtx_listener.hpp"
#include "logbooks/store.hpp"
#include "session/session.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::handlers {
namespace {

class IdleStationWorkers final : public StationWorkers {
public:
    void apply_operating(session::Session& session, store::Store& store) override {
        const auto rig = store::load_meta<model::rig::Preferences>(store.connection, store::meta_key::rig)
                             .value_or(model::rig::default_hamlib_settings());
        // No worker follows a radio here, so an enabled rig always counts as
        // a change of radio.
        if (rig.enabled) apply_rig_settings(session, store, rig);
    }

    void apply_rig_settings(session::Session&, store::Store&, const model::rig::Preferences&) override {}

    void apply_rotor_settings(session::Session&, const model::rotor::Preferences& settings) override {
        if (auto valid = model::rotor::validate_rotor_preferences(settings); !valid) throw valid.error();
    }
};

}  // namespace

std::shared_ptr<StationWorkers> idle_station_workers() { return std::make_shared<IdleStationWorkers>(); }

std::shared_ptr<StationWorkers> StationWorkersSlot::workers() {
    std::lock_guard lock(mutex_);
    return workers_;
}

void StationWorkersSlot::set(std::shared_ptr<StationWorkers> workers) {
    std::lock_guard lock(mutex_);
    workers_ = std::move(workers);
}

void StationWorkersSlot::stop(session::Session& session) {
    try {
        workers()->stop(session);
    } catch (const Error& e) {
        std::cerr << "korvale: stopping the station workers: " << e.full_text() << "\n";
    }
}

void StationWorkersSlot::close(session::Session& session) {
    // Parking needs the rotor worker that stop would end.
    try {
        workers()->close(session);
    } catch (const Error& e) {
        std::cerr << "korvale: stopping the station workers: " << e.full_text() << "\n";
    }
    stop(session);
}

namespace {

// One step of starting the workers; a failure is told and the others still
// start.
template <class F>
void start_step(std::string_view what, F&& step) {
    try {
        step();
    } catch (const Error& e) {
        std::cerr << "korvale: starting " << what << ": " << e.full_text() << "\n";
    }
}

}  // namespace

void start_station_workers(session::Session& session) {
    if (session.closed()) return;
    std::error_code ec;
    // A logbook not set up yet has nothing stored, and opening would make
    // its database.
    if (!std::filesystem::exists(session.folder() / logbooks::kDatabaseFile, ec)) return;
    auto& workers = session.slot<StationWorkersSlot>();
    std::optional<model::rotor::Preferences> rotor;
    std::optional<wsjtx::Preferences> listener;
    try {
        // The store's own failure is the logbook's, not one of the
        // workers': its text names the file and what is wrong.
        store::Store store = session::open_joined_store(session);
        rotor = store::load_meta<model::rotor::Preferences>(store.connection, store::meta_key::rotor);
        listener = store::load_meta<wsjtx::Preferences>(store.connection, store::meta_key::wsjtx);
        const auto rig = store::load_meta<model::rig::Preferences>(store.connection, store::meta_key::rig);
        if (rig && rig->enabled)
            start_step("radio control", [&] { workers.workers()->apply_rig_settings(session, store, *rig); });
    } catch (const Error& e) {
        std::cerr << "korvale: " << e.full_text() << "\n";
        return;
    }
    if (rotor && rotor->enabled)
        start_step("rotator control", [&] { workers.workers()->apply_rotor_settings(session, *rotor); });
    if (listener && listener->enabled)
        start_step("the WSJT-X listener", [&] { apply_wsjtx_settings(session, *listener); });
}

}  // namespace korvale::handlers
