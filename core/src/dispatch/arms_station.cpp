// Work profiles and the operating context: each answers with the snapshot
// taken after the handler's store is closed.
#include "dispatch/arms.hpp"
#include "handlers/station/hamlib_requests.hpp"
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

json::Value rig(Session& session, requests::Rig&& request) {
    return then_snapshot(session, [&] { handlers::store_rig_settings(session, request); });
}
json::Value hamlib_launch(Session& session, requests::HamlibLaunch&& request) {
    return then_snapshot(session, [&] { handlers::store_hamlib_launch(session, request); });
}
json::Value hamlib_models(Session& session, requests::HamlibModels&& request) {
    return handlers::hamlib_models(session, request);
}
json::Value hamlib_folder(Session& session, requests::HamlibFolder&& request) {
    return then_snapshot(session, [&] { handlers::choose_hamlib_folder(session, request); });
}
json::Value serial_ports(Session& session, requests::SerialPorts&&) { return handlers::serial_ports(session); }
json::Value rig_test(Session& session, requests::RigTest&& request) { return handlers::rig_test(session, request); }
json::Value rig_identify(Session&, requests::RigIdentify&& request) { return handlers::rig_identify(request); }
json::Value rig_tune(Session& session, requests::RigTune&& request) {
    return then_snapshot(session, [&] { handlers::rig_tune(session, request); });
}
json::Value rotor(Session& session, requests::Rotor&& request) {
    return then_snapshot(session, [&] { handlers::store_rotor_settings(session, request); });
}
json::Value configure_rotor(Session& session, requests::ConfigureRotor&& request) {
    return then_snapshot(session, [&] { handlers::configure_rotor(session, request); });
}
json::Value rotor_options(Session& session, requests::RotorOptions&& request) {
    return then_snapshot(session, [&] { handlers::rotor_options(session, request); });
}
json::Value rotor_identify(Session&, requests::RotorIdentify&& request) { return handlers::rotor_identify(request); }
json::Value rotor_turn(Session& session, requests::RotorTurn&& request) {
    return then_snapshot(session, [&] { handlers::rotor_turn(session, request); });
}
json::Value rotor_stop(Session& session, requests::RotorStop&&) {
    return then_snapshot(session, [&] { handlers::rotor_stop(session); });
}
json::Value rotor_park(Session& session, requests::RotorPark&&) {
    return then_snapshot(session, [&] { handlers::rotor_park(session); });
}

constexpr ArmTable station_arms() {
    ArmTable table;
    using namespace requests;
    table.set<SavePreset, &save_preset>();
    table.set<SaveEquipmentPreset, &save_equipment_preset>();
    table.set<ActivatePreset, &activate_preset>();
    table.set<DeletePreset, &delete_preset>();
    table.set<UpdatePreset, &update_preset>();
    table.set<SetOperating, &set_operating>();
    table.set<Wsjtx, &wsjtx>();
    table.set<Rig, &rig>();
    table.set<HamlibLaunch, &hamlib_launch>();
    table.set<HamlibModels, &hamlib_models>();
    table.set<HamlibFolder, &hamlib_folder>();
    table.set<SerialPorts, &serial_ports>();
    table.set<RigTest, &rig_test>();
    table.set<RigIdentify, &rig_identify>();
    table.set<RigTune, &rig_tune>();
    table.set<Rotor, &rotor>();
    table.set<ConfigureRotor, &configure_rotor>();
    table.set<RotorOptions, &rotor_options>();
    table.set<RotorIdentify, &rotor_identify>();
    table.set<RotorTurn, &rotor_turn>();
    table.set<RotorStop, &rotor_stop>();
    table.set<RotorPark, &rotor_park>();
    return table;
}

}  // namespace

static_assert(station_arms().fills(requests::Area::station), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::station>(ArmTable& table) {
    table.add(station_arms());
}

}  // namespace korvale::dispatch
