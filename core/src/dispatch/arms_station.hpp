/*
 * Fixes which function runs for a station request and what the front end gets back. The dispatch
 * table finds an overload by the type of the record, so a new kind in the table of kinds needs its
 * declaration here or in another area's header before the build passes. A void return means the
 * snapshot is the answer, and another type becomes the JSON reply itself. Changing a return type
 * here therefore changes what the front end receives, not just a C++ signature.
 */
#pragma once
// The arms of station, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/station/hamlib_requests.hpp"

namespace korvale::dispatch {

void arm(Session& session, requests::SavePreset&& request);
void arm(Session& session, requests::SaveEquipmentPreset&& request);
void arm(Session& session, requests::ActivatePreset&& request);
void arm(Session& session, requests::DeletePreset&& request);
void arm(Session& session, requests::UpdatePreset&& request);
void arm(Session& session, requests::SetOperating&& request);
void arm(Session& session, requests::Wsjtx&& request);
void arm(Session& session, requests::Rig&& request);
void arm(Session& session, requests::HamlibLaunch&& request);
handlers::HamlibModelsReply arm(Session& session, requests::HamlibModels&& request);
void arm(Session& session, requests::HamlibFolder&& request);
std::vector<hamlib_daemons::SerialPort> arm(Session& session, requests::SerialPorts&&);
handlers::RigTestReply arm(Session& session, requests::RigTest&& request);
handlers::IdentifyReply arm(Session&, requests::RigIdentify&& request);
handlers::SentReply arm(Session& session, requests::RigTune&& request);
void arm(Session& session, requests::Rotor&& request);
void arm(Session& session, requests::ConfigureRotor&& request);
void arm(Session& session, requests::RotorOptions&& request);
handlers::IdentifyReply arm(Session&, requests::RotorIdentify&& request);
handlers::SentReply arm(Session& session, requests::RotorTurn&& request);
void arm(Session& session, requests::RotorStop&&);
handlers::SentReply arm(Session& session, requests::RotorPark&&);

}  // namespace korvale::dispatch
