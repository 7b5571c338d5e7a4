// Work profiles and the operating context: each answers with the snapshot
// taken after the handler's store is closed.
#include "dispatch/arms.hpp"
#include "handlers/station/presets.hpp"
#include "handlers/station/wsjtx.hpp"

namespace korvale::dispatch {
namespace {

json::Value save_preset(Session& session, requests::SavePreset&& request) {
    return then_snapshot(session, [&] { handlers::save_preset(session, request); });
}

json::Value save_equipment_preset(Session& session, requests::SaveEquipmentPreset&& request) {
    return then_snapshot(session, [&] { handlers::save_equipment_preset(session, request); });
}

json::Value activate_preset(Session& session, requests::ActivatePreset&& request) {
    return then_snapshot(session, [&] { handlers::activate_preset(session, request); });
}

json::Value delete_preset(Session& session, requests::DeletePreset&& request) {
    return then_snapshot(session, [&] { handlers::delete_preset(session, request); });
}

json::Value update_preset(Session& session, requests::UpdatePreset&& request) {
    return then_snapshot(session, [&] { handlers::update_preset(session, request); });
}

json::Value set_operating(Session& session, requests::SetOperating&& request) {
    return then_snapshot(session, [&] { handlers::set_operating(session, request); });
}

json::Value wsjtx(Session& session, requests::Wsjtx&& request) {
    return then_snapshot(session, [&] { handlers::set_wsjtx_settings(session, request); });
}

}  // namespace

void add_station_arms(ArmTable& table) {
    using namespace requests;
    table.set<SavePreset, &save_preset>();
    table.set<SaveEquipmentPreset, &save_equipment_preset>();
    table.set<ActivatePreset, &activate_preset>();
    table.set<DeletePreset, &delete_preset>();
    table.set<UpdatePreset, &update_preset>();
    table.set<SetOperating, &set_operating>();
    table.set<Wsjtx, &wsjtx>();
}

}  // namespace korvale::dispatch
