// Work profiles and the operating context: each answers with the snapshot
// taken after the handler's store is closed.
#include "dispatch/arms_station.hpp"
#include "handlers/station/hamlib_requests.hpp"
#include "handlers/station/presets.hpp"
#include "handlers/station/wsjtx.hpp"

namespace korvale::dispatch {

// A void arm leaves the answer to the dispatcher, which sends the snapshot. The request has a name
// here, so it goes on to the handler as an lvalue and is not moved from by this call.
void arm(Session& session, requests::SavePreset&& request) { handlers::save_preset(session, request); }

void arm(Session& session, requests::SaveEquipmentPreset&& request) {
    handlers::save_equipment_preset(session, request);
}

void arm(Session& session, requests::ActivatePreset&& request) { handlers::activate_preset(session, request); }

void arm(Session& session, requests::DeletePreset&& request) { handlers::delete_preset(session, request); }

void arm(Session& session, requests::UpdatePreset&& request) { handlers::update_preset(session, request); }

void arm(Session& session, requests::SetOperating&& request) { handlers::set_operating(session, request); }

void arm(Session& session, requests::Wsjtx&& request) { handlers::set_wsjtx_settings(session, request); }

void arm(Session& session, requests::Rig&& request) { handlers::store_rig_settings(session, request); }
void arm(Session& session, requests::HamlibLaunch&& request) { handlers::store_hamlib_launch(session, request); }
// The handler's reply goes out in place of the snapshot, so a front end that also needs the new
// state has to ask for it separately.
handlers::HamlibModelsReply arm(Session& session, requests::HamlibModels&& request) {
    return handlers::hamlib_models(session, request);
}
void arm(Session& session, requests::HamlibFolder&& request) { handlers::choose_hamlib_folder(session, request); }
// The request parameter is unnamed because it holds nothing this arm reads; its type alone picks
// the overload.
std::vector<hamlib_daemons::SerialPort> arm(Session& session, requests::SerialPorts&&) {
    return handlers::serial_ports(session);
}
handlers::RigTestReply arm(Session& session, requests::RigTest&& request) {
    return handlers::rig_test(session, request);
}
// The handler gets the request and no session, so this call gives it no way to look up the stored
// rig settings: what it needs has to come in the request. The rotor's identify arm works the same
// way.
handlers::IdentifyReply arm(Session&, requests::RigIdentify&& request) { return handlers::rig_identify(request); }
handlers::SentReply arm(Session& session, requests::RigTune&& request) { return handlers::rig_tune(session, request); }
void arm(Session& session, requests::Rotor&& request) { handlers::store_rotor_settings(session, request); }
void arm(Session& session, requests::ConfigureRotor&& request) { handlers::configure_rotor(session, request); }
void arm(Session& session, requests::RotorOptions&& request) { handlers::rotor_options(session, request); }
handlers::IdentifyReply arm(Session&, requests::RotorIdentify&& request) { return handlers::rotor_identify(request); }
handlers::SentReply arm(Session& session, requests::RotorTurn&& request) {
    return handlers::rotor_turn(session, request);
}
// Stop returns void and so answers with the snapshot, while turn and park return the handler's
// SentReply. A caller that treats the three alike would misread one of the answers.
void arm(Session& session, requests::RotorStop&&) { handlers::rotor_stop(session); }
handlers::SentReply arm(Session& session, requests::RotorPark&&) { return handlers::rotor_park(session); }

}  // namespace korvale::dispatch
