/*
 * Writes presets and the operating context to the store and then lets the station workers catch
 * up. The store is written before the workers are called because they read the operating context
 * back from it.
 */
#include "handlers/station/presets.hpp"

#include "handlers/station/station_workers.hpp"
#include "store/presets.hpp"

namespace korvale::handlers {
namespace {

// An absent value leaves the place untouched, whereas false is a value and is stored.
void place_when_given(store::Store& store, const Uuid& id, const std::optional<bool>& here) {
    if (here) store::set_preset_place(store, id, *here);
}

}  // namespace

void save_preset(session::Session& session, const requests::SavePreset& request) {
    store::Store store = open_joined_store(session);
    const Uuid id = store::save_preset(store, std::nullopt, request.name, request.operating);
    place_when_given(store, id, request.here);
}

void save_equipment_preset(session::Session& session, const requests::SaveEquipmentPreset& request) {
    const auto workers = session.slot<StationWorkersSlot>().workers();
    {
        store::Store store = open_joined_store(session);
        const Uuid id = store::save_preset(store, request.id, request.name, request.operating, request.hardware);
        place_when_given(store, id, request.here);
        // Applied directly because apply_operating would return early for an unchanged target or a
        // disabled rig, and new launch or switch-off settings would not take effect.
        workers->apply_rig_settings(session, store, request.hardware.rig);
    }
    workers->apply_rotor_settings(session, request.hardware.rotor);
}

void activate_preset(session::Session& session, const requests::ActivatePreset& request) {
    store::Store store = open_joined_store(session);
    store::activate_preset_tx(store, request.id);
    // A preset that leads to the same radio target leaves the running poller alone.
    session.slot<StationWorkersSlot>().workers()->apply_operating(session, store);
}

void delete_preset(session::Session& session, const requests::DeletePreset& request) {
    store::Store store = open_joined_store(session);
    store::delete_preset(store, request.id);
}

void update_preset(session::Session& session, const requests::UpdatePreset& request) {
    store::Store store = open_joined_store(session);
    store::update_preset(store, request.id, request.name, request.operating);
    place_when_given(store, request.id, request.here);
    session.slot<StationWorkersSlot>().workers()->apply_operating(session, store);
}

void set_operating(session::Session& session, const requests::SetOperating& request) {
    store::Store store = open_joined_store(session);
    store::save_operating(store.connection, request.operating);
    session.slot<StationWorkersSlot>().workers()->apply_operating(session, store);
}

}  // namespace korvale::handlers
