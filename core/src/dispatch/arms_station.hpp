#pragma once
// The arms of station, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/station/hamlib_requests.hpp"
#include "handlers/station/presets.hpp"
#include "handlers/station/wsjtx.hpp"

namespace korvale::dispatch {

handlers::Snapshot arm(Session& session, requests::SavePreset&& request);
handlers::Snapshot arm(Session& session, requests::SaveEquipmentPreset&& request);
handlers::Snapshot arm(Session& session, requests::ActivatePreset&& request);
handlers::Snapshot arm(Session& session, requests::DeletePreset&& request);
handlers::Snapshot arm(Session& session, requests::UpdatePreset&& request);
handlers::Snapshot arm(Session& session, requests::SetOperating&& request);
handlers::Snapshot arm(Session& session, requests::Wsjtx&& request);
handlers::Snapshot arm(Session& session, requests::Rig&& request);
handlers::Snapshot arm(Session& session, requests::HamlibLaunch&& request);
handlers::HamlibModelsReply arm(Session& session, requests::HamlibModels&& request);
handlers::Snapshot arm(Session& session, requests::HamlibFolder&& request);
std::vector<hamlib_daemons::SerialPort> arm(Session& session, requests::SerialPorts&&);
handlers::RigTestReply arm(Session& session, requests::RigTest&& request);
handlers::IdentifyReply arm(Session&, requests::RigIdentify&& request);
handlers::Snapshot arm(Session& session, requests::RigTune&& request);
handlers::Snapshot arm(Session& session, requests::Rotor&& request);
handlers::Snapshot arm(Session& session, requests::ConfigureRotor&& request);
handlers::Snapshot arm(Session& session, requests::RotorOptions&& request);
handlers::IdentifyReply arm(Session&, requests::RotorIdentify&& request);
handlers::Snapshot arm(Session& session, requests::RotorTurn&& request);
handlers::Snapshot arm(Session& session, requests::RotorStop&&);
handlers::Snapshot arm(Session& session, requests::RotorPark&&);

}  // namespace korvale::dispatch
