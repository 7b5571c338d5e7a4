#pragma once
// The requests that configure and exercise the radio and the rotator
// through Hamlib. Those without an answer of their own are answered with
// the snapshot by their arms; the others return their answer here.
#include "json/json.hpp"
#include "requests/station.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

void store_rig_settings(session::Session& session, const requests::Rig& request);
void store_hamlib_launch(session::Session& session, const requests::HamlibLaunch& request);
json::Value hamlib_models(session::Session& session, const requests::HamlibModels& request);
void choose_hamlib_folder(session::Session& session, const requests::HamlibFolder& request);
json::Value serial_ports(session::Session& session);
json::Value rig_test(session::Session& session, const requests::RigTest& request);
json::Value rig_identify(const requests::RigIdentify& request);
void rig_tune(session::Session& session, const requests::RigTune& request);

void store_rotor_settings(session::Session& session, const requests::Rotor& request);
void configure_rotor(session::Session& session, const requests::ConfigureRotor& request);
void rotor_options(session::Session& session, const requests::RotorOptions& request);
json::Value rotor_identify(const requests::RotorIdentify& request);
void rotor_turn(session::Session& session, const requests::RotorTurn& request);
void rotor_stop(session::Session& session);
void rotor_park(session::Session& session);

}  // namespace korvale::handlers
