#include "session/station_workers.hpp"

#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::session {
namespace {

class IdleStationWorkers final : public StationWorkers {
public:
    void apply_operating(Session& session, store::Store& store) override {
        const auto rig = store::load_meta<model::rig::Preferences>(store.connection, store::meta_key::rig)
                             .value_or(model::rig::default_hamlib_settings());
        // No worker follows a radio here, so an enabled rig always counts as
        // a change of radio.
        if (rig.enabled) apply_rig_settings(session, store, rig);
    }

    void apply_rig_settings(Session&, store::Store&, const model::rig::Preferences&) override {}

    void apply_rotor_settings(Session&, const model::rotor::Preferences& settings) override {
        if (auto valid = model::rotor::validate_rotor_preferences(settings); !valid) throw valid.error();
    }
};

}  // namespace

std::shared_ptr<StationWorkers> idle_station_workers() { return std::make_shared<IdleStationWorkers>(); }

}  // namespace korvale::session
