#pragma once
// The requests that configure and exercise the radio and the rotator
// through Hamlib. Those without an answer of their own are answered with
// the snapshot by their arms; the others return their answer here.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hamlib_daemons/model_list.hpp"
#include "hamlib_daemons/serial_ports.hpp"
#include "json/json.hpp"
#include "requests/station.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

// The models of a Hamlib program; without the program, its hint instead.
struct HamlibModelsReply {
    std::optional<std::string> program;
    std::optional<std::string> version;
    std::vector<hamlib_daemons::HamlibModel> models;
    std::optional<std::string> hint;
    std::optional<std::string> folder;  // the chosen Hamlib folder
};

// What a test of the radio's connection read.
struct RigTestReply {
    std::uint64_t frequency_hz = 0;
    std::string rig_mode;
};

// The model a running daemon names.
struct IdentifyReply {
    std::string model;
};

// What a command to the radio or the rotator came to once it did not fail:
// carried out, or sent and not yet confirmed by its daemon, which the
// message tells the operator; the status then shows what the daemon
// reports next.
struct SentReply {
    bool confirmed = true;
    std::optional<std::string> message;
};

constexpr auto json_record(json::type_t<SentReply>) {
    return json::record<SentReply>("SentReply", json::field("confirmed", &SentReply::confirmed),
                                   json::optional("message", &SentReply::message));
}
constexpr auto json_record(json::type_t<HamlibModelsReply>) {
    using R = HamlibModelsReply;
    return json::record<R>("HamlibModelsReply", json::optional("program", &R::program),
                           json::optional("version", &R::version), json::field("models", &R::models),
                           json::optional("hint", &R::hint), json::optional("folder", &R::folder));
}
constexpr auto json_record(json::type_t<RigTestReply>) {
    using R = RigTestReply;
    return json::record<R>("RigTestReply", json::field("frequency_hz", &R::frequency_hz),
                           json::field("rig_mode", &R::rig_mode));
}
constexpr auto json_record(json::type_t<IdentifyReply>) {
    return json::record<IdentifyReply>("IdentifyReply", json::field("model", &IdentifyReply::model));
}

void store_rig_settings(session::Session& session, const requests::Rig& request);
void store_hamlib_launch(session::Session& session, const requests::HamlibLaunch& request);
HamlibModelsReply hamlib_models(session::Session& session, const requests::HamlibModels& request);
void choose_hamlib_folder(session::Session& session, const requests::HamlibFolder& request);
std::vector<hamlib_daemons::SerialPort> serial_ports(session::Session& session);
RigTestReply rig_test(session::Session& session, const requests::RigTest& request);
IdentifyReply rig_identify(const requests::RigIdentify& request);
SentReply rig_tune(session::Session& session, const requests::RigTune& request);

void store_rotor_settings(session::Session& session, const requests::Rotor& request);
void configure_rotor(session::Session& session, const requests::ConfigureRotor& request);
void rotor_options(session::Session& session, const requests::RotorOptions& request);
IdentifyReply rotor_identify(const requests::RotorIdentify& request);
SentReply rotor_turn(session::Session& session, const requests::RotorTurn& request);
void rotor_stop(session::Session& session);
SentReply rotor_park(session::Session& session);

}  // namespace korvale::handlers

KORVALE_JSON_EXTERN_VALUE(korvale::handlers::HamlibModelsReply)
KORVALE_JSON_EXTERN_VALUE(korvale::handlers::RigTestReply)
KORVALE_JSON_EXTERN_VALUE(korvale::handlers::IdentifyReply)
KORVALE_JSON_EXTERN_VALUE(korvale::handlers::SentReply)
