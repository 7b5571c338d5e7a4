// Work profiles and the operating context: each answers with the snapshot
// taken after the handler's store is closed.
#include "dispatch/arms_station.hpp"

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
std::vector<hamlib::SerialPort> arm(Session& session, requests::SerialPorts&&) {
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

void add_station_arms(ArmTable& table) {
    using namespace requests;
    table.set<requests::SavePreset>(arm);
    table.set<requests::SaveEquipmentPreset>(arm);
    table.set<requests::ActivatePreset>(arm);
    table.set<requests::DeletePreset>(arm);
    table.set<requests::UpdatePreset>(arm);
    table.set<requests::SetOperating>(arm);
    table.set<requests::Wsjtx>(arm);
    table.set<requests::Rig>(arm);
    table.set<requests::HamlibLaunch>(arm);
    table.set<requests::HamlibModels>(arm);
    table.set<requests::HamlibFolder>(arm);
    table.set<requests::SerialPorts>(arm);
    table.set<requests::RigTest>(arm);
    table.set<requests::RigIdentify>(arm);
    table.set<requests::RigTune>(arm);
    table.set<requests::Rotor>(arm);
    table.set<requests::ConfigureRotor>(arm);
    table.set<requests::RotorOptions>(arm);
    table.set<requests::RotorIdentify>(arm);
    table.set<requests::RotorTurn>(arm);
    table.set<requests::RotorStop>(arm);
    table.set<requests::RotorPark>(arm);
}

}  // namespace korvale::dispatch
