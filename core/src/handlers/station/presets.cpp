#include "handlers/station/presets.hpp"

#include <span>
#include <vector>

#include "base/error.hpp"
#include "handlers/messages.hpp"
#include "handlers/station/station_workers.hpp"
#include "model/selections.hpp"
#include "store/presets.hpp"

namespace korvale::handlers {
namespace {

void place_when_given(store::Store& store, const Uuid& id, const std::optional<bool>& here) {
    if (here) store::set_preset_place(store, id, *here);
}

}  // namespace

model::Preset find_work_profile(store::Store& store, const Uuid& id) {
    const std::vector<model::Preset> presets = store::list_presets(store.connection);
    const model::Preset* found = model::find_preset_by_id(std::span<const model::Preset>(presets), id);
    if (!found) throw Error(messages::no_such_work_profile());
    return *found;
}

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
        workers->apply_rig_settings(session, store, request.hardware.rig);
    }
    workers->apply_rotor_settings(session, request.hardware.rotor);
}

void activate_preset(session::Session& session, const requests::ActivatePreset& request) {
    store::Store store = open_joined_store(session);
    store::activate_preset_tx(store, request.id);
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
