#pragma once
// The station: WSJT-X, the rig and rotator with their Hamlib daemons, and
// the work profiles (presets) with the operating context.
// The request forms of this area and their variant; requests/request.hpp
// gathers the areas and numbers the kinds (the numbers below).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "model/hardware.hpp"
#include "model/launch.hpp"
#include "model/operating_json.hpp"
#include "model/rig_settings.hpp"
#include "model/rotor_settings.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::requests {

// 33 wsjtx
struct Wsjtx {
    wsjtx::Preferences preferences;
    bool operator==(const Wsjtx&) const = default;
};
constexpr auto json_record(json::type_t<Wsjtx>) {
    return json::struct_variant<Wsjtx>("Request::Wsjtx", json::field("preferences", &Wsjtx::preferences));
}

// 34 rig
struct Rig {
    model::rig::Preferences preferences;
    bool operator==(const Rig&) const = default;
};
constexpr auto json_record(json::type_t<Rig>) {
    return json::struct_variant<Rig>("Request::Rig", json::field("preferences", &Rig::preferences));
}

// 35 hamlib_launch
struct HamlibLaunch {
    model::HamlibTool tool = model::HamlibTool::rig;
    std::string radio;
    std::optional<model::Launch> launch;
    bool operator==(const HamlibLaunch&) const = default;
};
constexpr auto json_record(json::type_t<HamlibLaunch>) {
    return json::struct_variant<HamlibLaunch>("Request::HamlibLaunch", json::field("tool", &HamlibLaunch::tool),
                                              json::defaulted("radio", &HamlibLaunch::radio),
                                              json::optional("launch", &HamlibLaunch::launch));
}

// 36 hamlib_models
struct HamlibModels {
    model::HamlibTool tool = model::HamlibTool::rig;
    bool operator==(const HamlibModels&) const = default;
};
constexpr auto json_record(json::type_t<HamlibModels>) {
    return json::struct_variant<HamlibModels>("Request::HamlibModels", json::field("tool", &HamlibModels::tool));
}

// 37 hamlib_folder
struct HamlibFolder {
    std::optional<std::string> program;
    bool operator==(const HamlibFolder&) const = default;
};
constexpr auto json_record(json::type_t<HamlibFolder>) {
    return json::struct_variant<HamlibFolder>("Request::HamlibFolder",
                                              json::optional("program", &HamlibFolder::program));
}

// 38 serial_ports
struct SerialPorts {
    bool operator==(const SerialPorts&) const = default;
};

// 39 rig_test
struct RigTest {
    model::Launch launch;
    bool operator==(const RigTest&) const = default;
};
constexpr auto json_record(json::type_t<RigTest>) {
    return json::struct_variant<RigTest>("Request::RigTest", json::field("launch", &RigTest::launch));
}

// 40 rig_identify
struct RigIdentify {
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const RigIdentify&) const = default;
};
constexpr auto json_record(json::type_t<RigIdentify>) {
    return json::struct_variant<RigIdentify>("Request::RigIdentify", json::field("host", &RigIdentify::host),
                                             json::field("port", &RigIdentify::port));
}

// 41 rotor
struct Rotor {
    model::rotor::Preferences preferences;
    bool operator==(const Rotor&) const = default;
};
constexpr auto json_record(json::type_t<Rotor>) {
    return json::struct_variant<Rotor>("Request::Rotor", json::field("preferences", &Rotor::preferences));
}

// 42 configure_rotor
struct ConfigureRotor {
    model::rotor::Configuration configuration;
    bool operator==(const ConfigureRotor&) const = default;
};
constexpr auto json_record(json::type_t<ConfigureRotor>) {
    return json::struct_variant<ConfigureRotor>("Request::ConfigureRotor",
                                                json::field("configuration", &ConfigureRotor::configuration));
}

// 43 rotor_options
struct RotorOptions {
    std::optional<bool> enabled;
    std::optional<model::rotor::Parking> parking;
    std::optional<std::vector<std::string>> antennas;
    bool operator==(const RotorOptions&) const = default;
};
constexpr auto json_record(json::type_t<RotorOptions>) {
    return json::struct_variant<RotorOptions>(
        "Request::RotorOptions", json::defaulted("enabled", &RotorOptions::enabled),
        json::defaulted("parking", &RotorOptions::parking), json::defaulted("antennas", &RotorOptions::antennas));
}

// 44 rotor_identify
struct RotorIdentify {
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const RotorIdentify&) const = default;
};
constexpr auto json_record(json::type_t<RotorIdentify>) {
    return json::struct_variant<RotorIdentify>("Request::RotorIdentify", json::field("host", &RotorIdentify::host),
                                               json::field("port", &RotorIdentify::port));
}

// 45 rig_tune
struct RigTune {
    std::optional<std::uint64_t> frequency_hz;
    std::string mode;
    std::string submode;
    bool operator==(const RigTune&) const = default;
};
constexpr auto json_record(json::type_t<RigTune>) {
    return json::struct_variant<RigTune>("Request::RigTune", json::defaulted("frequency_hz", &RigTune::frequency_hz),
                                         json::defaulted("mode", &RigTune::mode),
                                         json::defaulted("submode", &RigTune::submode));
}

// 46 rotor_turn
struct RotorTurn {
    double bearing = 0;
    bool operator==(const RotorTurn&) const = default;
};
constexpr auto json_record(json::type_t<RotorTurn>) {
    return json::struct_variant<RotorTurn>("Request::RotorTurn", json::field("bearing", &RotorTurn::bearing));
}

// 47 rotor_stop
struct RotorStop {
    bool operator==(const RotorStop&) const = default;
};

// 48 rotor_park
struct RotorPark {
    bool operator==(const RotorPark&) const = default;
};

// 92 save_preset
struct SavePreset {
    std::string name;
    model::Operating operating;
    std::optional<bool> here;
    bool operator==(const SavePreset&) const = default;
};
constexpr auto json_record(json::type_t<SavePreset>) {
    return json::struct_variant<SavePreset>("Request::SavePreset", json::field("name", &SavePreset::name),
                                            json::field("operating", &SavePreset::operating),
                                            json::defaulted("here", &SavePreset::here));
}

// 93 save_equipment_preset
struct SaveEquipmentPreset {
    std::optional<Uuid> id;
    std::string name;
    model::Operating operating;
    model::Hardware hardware;
    std::optional<bool> here;
    bool operator==(const SaveEquipmentPreset&) const = default;
};
constexpr auto json_record(json::type_t<SaveEquipmentPreset>) {
    return json::struct_variant<SaveEquipmentPreset>(
        "Request::SaveEquipmentPreset", json::optional("id", &SaveEquipmentPreset::id),
        json::field("name", &SaveEquipmentPreset::name), json::field("operating", &SaveEquipmentPreset::operating),
        json::field("hardware", &SaveEquipmentPreset::hardware), json::defaulted("here", &SaveEquipmentPreset::here));
}

// 94 activate_preset
struct ActivatePreset {
    Uuid id{};
    bool operator==(const ActivatePreset&) const = default;
};
constexpr auto json_record(json::type_t<ActivatePreset>) {
    return json::struct_variant<ActivatePreset>("Request::ActivatePreset", json::field("id", &ActivatePreset::id));
}

// 95 delete_preset
struct DeletePreset {
    Uuid id{};
    bool operator==(const DeletePreset&) const = default;
};
constexpr auto json_record(json::type_t<DeletePreset>) {
    return json::struct_variant<DeletePreset>("Request::DeletePreset", json::field("id", &DeletePreset::id));
}

// 96 update_preset
struct UpdatePreset {
    Uuid id{};
    std::string name;
    model::Operating operating;
    std::optional<bool> here;
    bool operator==(const UpdatePreset&) const = default;
};
constexpr auto json_record(json::type_t<UpdatePreset>) {
    return json::struct_variant<UpdatePreset>(
        "Request::UpdatePreset", json::field("id", &UpdatePreset::id), json::field("name", &UpdatePreset::name),
        json::field("operating", &UpdatePreset::operating), json::defaulted("here", &UpdatePreset::here));
}

// 116 set_operating
struct SetOperating {
    model::Operating operating;
    bool operator==(const SetOperating&) const = default;
};
constexpr auto json_record(json::type_t<SetOperating>) {
    return json::struct_variant<SetOperating>("Request::SetOperating",
                                              json::field("operating", &SetOperating::operating));
}

// The kinds of this area, one alternative of requests::Request.
using StationRequest =
    std::variant<Wsjtx, Rig, HamlibLaunch, HamlibModels, HamlibFolder, SerialPorts, RigTest, RigIdentify, Rotor,
                 ConfigureRotor, RotorOptions, RotorIdentify, RigTune, RotorTurn, RotorStop, RotorPark, SavePreset,
                 SaveEquipmentPreset, ActivatePreset, DeletePreset, UpdatePreset, SetOperating>;

}  // namespace korvale::requests
