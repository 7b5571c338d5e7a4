// Work profiles and the operating context: each answers with the snapshot
// taken after the handler's store is closed.
#include "dispatch/arms_station.hpp"
#include "handlers/station/hamlib_requests.hpp"
#include "handlers/station/presets.hpp"
#include "handlers/station/wsjtx.hpp"

namespace korvale::dispatch {

handlers::Snapshot arm(Session& session, requests::SavePreset&& request) {
    return then_snapshot(session, [&] { handlers::save_preset(session, request); });
}

handlers::Snapshot arm(Session& session, requests::SaveEquipmentPreset&& request) {
    return then_snapshot(session, [&] { handlers::save_equipment_preset(session, request); });
}

handlers::Snapshot arm(Session& session, requests::ActivatePreset&& request) {
    return then_snapshot(session, [&] { handlers::activate_preset(session, request); });
}

handlers::Snapshot arm(Session& session, requests::DeletePreset&& request) {
    return then_snapshot(session, [&] { handlers::delete_preset(session, request); });
}

handlers::Snapshot arm(Session& session, requests::UpdatePreset&& request) {
    return then_snapshot(session, [&] { handlers::update_preset(session, request); });
}

handlers::Snapshot arm(Session& session, requests::SetOperating&& request) {
    return then_snapshot(session, [&] { handlers::set_operating(session, request); });
}

handlers::Snapshot arm(Session& session, requests::Wsjtx&& request) {
    return then_snapshot(session, [&] { handlers::set_wsjtx_settings(session, request); });
}

handlers::Snapshot arm(Session& session, requests::Rig&& request) {
    return then_snapshot(session, [&] { handlers::store_rig_settings(session, request); });
}
handlers::Snapshot arm(Session& session, requests::HamlibLaunch&& request) {
    return then_snapshot(session, [&] { handlers::store_hamlib_launch(session, request); });
}
handlers::HamlibModelsReply arm(Session& session, requests::HamlibModels&& request) {
    return handlers::hamlib_models(session, request);
}
handlers::Snapshot arm(Session& session, requests::HamlibFolder&& request) {
    return then_snapshot(session, [&] { handlers::choose_hamlib_folder(session, request); });
}
std::vector<hamlib_daemons::SerialPort> arm(Session& session, requests::SerialPorts&&) {
    return handlers::serial_ports(session);
}
handlers::RigTestReply arm(Session& session, requests::RigTest&& request) {
    return handlers::rig_test(session, request);
}
handlers::IdentifyReply arm(Session&, requests::RigIdentify&& request) { return handlers::rig_identify(request); }
handlers::Snapshot arm(Session& session, requests::RigTune&& request) {
    return then_snapshot(session, [&] { handlers::rig_tune(session, request); });
}
handlers::Snapshot arm(Session& session, requests::Rotor&& request) {
    return then_snapshot(session, [&] { handlers::store_rotor_settings(session, request); });
}
handlers::Snapshot arm(Session& session, requests::ConfigureRotor&& request) {
    return then_snapshot(session, [&] { handlers::configure_rotor(session, request); });
}
handlers::Snapshot arm(Session& session, requests::RotorOptions&& request) {
    return then_snapshot(session, [&] { handlers::rotor_options(session, request); });
}
handlers::IdentifyReply arm(Session&, requests::RotorIdentify&& request) { return handlers::rotor_identify(request); }
handlers::Snapshot arm(Session& session, requests::RotorTurn&& request) {
    return then_snapshot(session, [&] { handlers::rotor_turn(session, request); });
}
handlers::Snapshot arm(Session& session, requests::RotorStop&&) {
    return then_snapshot(session, [&] { handlers::rotor_stop(session); });
}
handlers::Snapshot arm(Session& session, requests::RotorPark&&) {
    return then_snapshot(session, [&] { handlers::rotor_park(session); });
}

namespace {

constexpr ArmTable station_arms() {
    ArmTable table;
    using namespace requests;
    table.set<SavePreset, arm_of<SavePreset>(arm)>();
    table.set<SaveEquipmentPreset, arm_of<SaveEquipmentPreset>(arm)>();
    table.set<ActivatePreset, arm_of<ActivatePreset>(arm)>();
    table.set<DeletePreset, arm_of<DeletePreset>(arm)>();
    table.set<UpdatePreset, arm_of<UpdatePreset>(arm)>();
    table.set<SetOperating, arm_of<SetOperating>(arm)>();
    table.set<Wsjtx, arm_of<Wsjtx>(arm)>();
    table.set<Rig, arm_of<Rig>(arm)>();
    table.set<HamlibLaunch, arm_of<HamlibLaunch>(arm)>();
    table.set<HamlibModels, arm_of<HamlibModels>(arm)>();
    table.set<HamlibFolder, arm_of<HamlibFolder>(arm)>();
    table.set<SerialPorts, arm_of<SerialPorts>(arm)>();
    table.set<RigTest, arm_of<RigTest>(arm)>();
    table.set<RigIdentify, arm_of<RigIdentify>(arm)>();
    table.set<RigTune, arm_of<RigTune>(arm)>();
    table.set<Rotor, arm_of<Rotor>(arm)>();
    table.set<ConfigureRotor, arm_of<ConfigureRotor>(arm)>();
    table.set<RotorOptions, arm_of<RotorOptions>(arm)>();
    table.set<RotorIdentify, arm_of<RotorIdentify>(arm)>();
    table.set<RotorTurn, arm_of<RotorTurn>(arm)>();
    table.set<RotorStop, arm_of<RotorStop>(arm)>();
    table.set<RotorPark, arm_of<RotorPark>(arm)>();
    return table;
}

}  // namespace

static_assert(station_arms().fills(requests::Area::station), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::station>(ArmTable& table) {
    table.add(station_arms());
}

}  // namespace korvale::dispatch
