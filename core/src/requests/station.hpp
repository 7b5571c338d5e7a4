/*
 * Defines the station requests as plain value structs that hold only the data to be sent. A kind
 * is made of a static facts constant (its name, area, what it changes and, for some, whether a
 * field device may send it) and, where it has members, a json_record overload that ties those
 * members to JSON keys. The json::type_t tag selects the overload, so it should stay in the
 * namespace of its struct, where argument-dependent lookup can find it. The AreaList
 * specialization at the end gathers the kinds into one compile-time list. The structs check no
 * values: the member types are the only limit here.
 */
#pragma once
// The station: WSJT-X, the rig and rotator with their Hamlib daemons, and
// the work profiles (presets) with the operating context.
// The request forms of this area; requests/request.hpp gathers the areas
// and numbers the kinds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "model/hardware.hpp"
#include "model/launch.hpp"
#include "model/operating_json.hpp"
#include "model/rig_settings.hpp"
#include "model/rotor_settings.hpp"
#include "requests/kind_facts.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::requests {

// Wsjtx, Rig and Rotor each hold a type called Preferences from a different namespace, so the
// qualifier is what keeps them apart.
struct Wsjtx {
    static constexpr KindFacts facts{"wsjtx", Area::station, Changes::logbook};
    wsjtx::Preferences preferences;
    bool operator==(const Wsjtx&) const = default;
};
// The parameter is unnamed because only its type matters. A member added to the struct must be
// added here as well: otherwise it stays out of the JSON while the defaulted operator== still
// compares it, and a value could differ from its own round trip. The same holds for the other
// json_record overloads.
constexpr auto json_record(json::type_t<Wsjtx>) {
    return json::struct_variant<Wsjtx>("Request::Wsjtx", json::field("preferences", &Wsjtx::preferences));
}

struct Rig {
    static constexpr KindFacts facts{"rig", Area::station, Changes::logbook};
    model::rig::Preferences preferences;
    bool operator==(const Rig&) const = default;
};
constexpr auto json_record(json::type_t<Rig>) {
    return json::struct_variant<Rig>("Request::Rig", json::field("preferences", &Rig::preferences));
}

// One kind serves the different Hamlib tools, with tool saying which is meant; a second request
// type per tool is not needed.
struct HamlibLaunch {
    static constexpr KindFacts facts{"hamlib_launch", Area::station, Changes::logbook};
    model::HamlibTool tool = model::HamlibTool::rig;
    std::string radio;
    // An empty optional is a state of its own, distinct from a default-built Launch, which counts
    // as a given value.
    std::optional<model::Launch> launch;
    bool operator==(const HamlibLaunch&) const = default;
};
// The member initialiser and the JSON helper are separate choices: tool starts as rig for C++ code
// that builds the request, yet it is declared with plain json::field, like members that have no
// default.
constexpr auto json_record(json::type_t<HamlibLaunch>) {
    return json::struct_variant<HamlibLaunch>("Request::HamlibLaunch", json::field("tool", &HamlibLaunch::tool),
                                              json::defaulted("radio", &HamlibLaunch::radio),
                                              json::optional("launch", &HamlibLaunch::launch));
}

// Takes the same tool as HamlibLaunch but is marked Changes::nothing: it asks and does not store.
struct HamlibModels {
    static constexpr KindFacts facts{"hamlib_models", Area::station, Changes::nothing};
    model::HamlibTool tool = model::HamlibTool::rig;
    bool operator==(const HamlibModels&) const = default;
};
constexpr auto json_record(json::type_t<HamlibModels>) {
    return json::struct_variant<HamlibModels>("Request::HamlibModels", json::field("tool", &HamlibModels::tool));
}

struct HamlibFolder {
    static constexpr KindFacts facts{"hamlib_folder", Area::station, Changes::logbook};
    // No program and an empty program name are different values and compare unequal.
    std::optional<std::string> program;
    bool operator==(const HamlibFolder&) const = default;
};
constexpr auto json_record(json::type_t<HamlibFolder>) {
    return json::struct_variant<HamlibFolder>("Request::HamlibFolder",
                                              json::optional("program", &HamlibFolder::program));
}

// With no members, any two values are equal and there is no json_record overload here. RotorStop
// and RotorPark have the same shape; giving one of them a member means adding an overload too.
struct SerialPorts {
    static constexpr KindFacts facts{"serial_ports", Area::station, Changes::nothing};
    bool operator==(const SerialPorts&) const = default;
};

// The launch is held by value and is not optional, unlike in HamlibLaunch, so a test carries the
// settings it is to try.
struct RigTest {
    static constexpr KindFacts facts{"rig_test", Area::station, Changes::nothing};
    model::Launch launch;
    bool operator==(const RigTest&) const = default;
};
constexpr auto json_record(json::type_t<RigTest>) {
    return json::struct_variant<RigTest>("Request::RigTest", json::field("launch", &RigTest::launch));
}

struct RigIdentify {
    static constexpr KindFacts facts{"rig_identify", Area::station, Changes::nothing};
    std::string host;
    // Sixteen bits hold 0-65535. An unset port reads as 0, and the struct itself does not refuse
    // it.
    std::uint16_t port = 0;
    bool operator==(const RigIdentify&) const = default;
};
constexpr auto json_record(json::type_t<RigIdentify>) {
    return json::struct_variant<RigIdentify>("Request::RigIdentify", json::field("host", &RigIdentify::host),
                                             json::field("port", &RigIdentify::port));
}

struct Rotor {
    static constexpr KindFacts facts{"rotor", Area::station, Changes::logbook};
    model::rotor::Preferences preferences;
    bool operator==(const Rotor&) const = default;
};
constexpr auto json_record(json::type_t<Rotor>) {
    return json::struct_variant<Rotor>("Request::Rotor", json::field("preferences", &Rotor::preferences));
}

// Separate from Rotor: that kind carries the rotor's Preferences, this one its Configuration, and
// the two types are not interchangeable.
struct ConfigureRotor {
    static constexpr KindFacts facts{"configure_rotor", Area::station, Changes::logbook};
    model::rotor::Configuration configuration;
    bool operator==(const ConfigureRotor&) const = default;
};
constexpr auto json_record(json::type_t<ConfigureRotor>) {
    return json::struct_variant<ConfigureRotor>("Request::ConfigureRotor",
                                                json::field("configuration", &ConfigureRotor::configuration));
}

// Every member is optional, so a request can name any subset. With only enabled set to false,
// parking and antennas stay empty optionals, and an absent antenna list can still be told from a
// list with no antennas in it.
struct RotorOptions {
    static constexpr KindFacts facts{"rotor_options", Area::station, Changes::logbook};
    std::optional<bool> enabled;
    std::optional<model::rotor::Parking> parking;
    std::optional<std::vector<std::string>> antennas;
    bool operator==(const RotorOptions&) const = default;
};
// These members go through json::defaulted, where HamlibFolder uses json::optional for a
// std::optional member. The helpers are distinct, so swapping one for the other may change the
// accepted or written JSON.
constexpr auto json_record(json::type_t<RotorOptions>) {
    return json::struct_variant<RotorOptions>(
        "Request::RotorOptions", json::defaulted("enabled", &RotorOptions::enabled),
        json::defaulted("parking", &RotorOptions::parking), json::defaulted("antennas", &RotorOptions::antennas));
}

// Has the members of RigIdentify but remains its own type, because the kind of a request is told
// by its type and facts.
struct RotorIdentify {
    static constexpr KindFacts facts{"rotor_identify", Area::station, Changes::nothing};
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const RotorIdentify&) const = default;
};
constexpr auto json_record(json::type_t<RotorIdentify>) {
    return json::struct_variant<RotorIdentify>("Request::RotorIdentify", json::field("host", &RotorIdentify::host),
                                               json::field("port", &RotorIdentify::port));
}

struct RigTune {
    static constexpr KindFacts facts{"rig_tune", Area::station, Changes::logbook};
    // Whole hertz, so 14.074 MHz is 14074000. A 32-bit count would end at 4294967295 Hz, about
    // 4.29 GHz, below the higher amateur bands. Absence is an empty optional here, while mode and
    // submode start as empty strings.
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

struct RotorTurn {
    static constexpr KindFacts facts{"rotor_turn", Area::station, Changes::logbook};
    // Held as given, without wrapping: 0 and 360 compare unequal, and a NaN would make a request
    // unequal to itself.
    double bearing = 0;
    bool operator==(const RotorTurn&) const = default;
};
constexpr auto json_record(json::type_t<RotorTurn>) {
    return json::struct_variant<RotorTurn>("Request::RotorTurn", json::field("bearing", &RotorTurn::bearing));
}

struct RotorStop {
    static constexpr KindFacts facts{"rotor_stop", Area::station, Changes::logbook};
    bool operator==(const RotorStop&) const = default;
};

struct RotorPark {
    static constexpr KindFacts facts{"rotor_park", Area::station, Changes::logbook};
    bool operator==(const RotorPark&) const = default;
};

// The only kind of this area marked FieldDevice::may_send. SaveEquipmentPreset, which adds
// hardware, does not carry the mark.
struct SavePreset {
    static constexpr KindFacts facts{"save_preset", Area::station, Changes::logbook, FieldDevice::may_send};
    std::string name;
    model::Operating operating;
    // Three states: not stated, false and true. Reading it as a plain bool would merge the first
    // two.
    std::optional<bool> here;
    bool operator==(const SavePreset&) const = default;
};
constexpr auto json_record(json::type_t<SavePreset>) {
    return json::struct_variant<SavePreset>("Request::SavePreset", json::field("name", &SavePreset::name),
                                            json::field("operating", &SavePreset::operating),
                                            json::defaulted("here", &SavePreset::here));
}

struct SaveEquipmentPreset {
    static constexpr KindFacts facts{"save_equipment_preset", Area::station, Changes::logbook};
    // Optional, so the request can be formed without an id. ActivatePreset, DeletePreset and
    // UpdatePreset hold a plain id instead, since they concern one given preset.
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

struct ActivatePreset {
    static constexpr KindFacts facts{"activate_preset", Area::station, Changes::logbook};
    // The braces value-initialise the id, so a default-built request does not start with
    // indeterminate contents.
    Uuid id{};
    bool operator==(const ActivatePreset&) const = default;
};
constexpr auto json_record(json::type_t<ActivatePreset>) {
    return json::struct_variant<ActivatePreset>("Request::ActivatePreset", json::field("id", &ActivatePreset::id));
}

struct DeletePreset {
    static constexpr KindFacts facts{"delete_preset", Area::station, Changes::logbook};
    Uuid id{};
    bool operator==(const DeletePreset&) const = default;
};
constexpr auto json_record(json::type_t<DeletePreset>) {
    return json::struct_variant<DeletePreset>("Request::DeletePreset", json::field("id", &DeletePreset::id));
}

// Has no hardware member, so new hardware cannot be sent with it; SaveEquipmentPreset is the form
// that can hold both an id and hardware.
struct UpdatePreset {
    static constexpr KindFacts facts{"update_preset", Area::station, Changes::logbook};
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

// Carries an operating context without a preset id or name, unlike the preset requests.
struct SetOperating {
    static constexpr KindFacts facts{"set_operating", Area::station, Changes::logbook};
    model::Operating operating;
    bool operator==(const SetOperating&) const = default;
};
constexpr auto json_record(json::type_t<SetOperating>) {
    return json::struct_variant<SetOperating>("Request::SetOperating",
                                              json::field("operating", &SetOperating::operating));
}

// The kinds of this area, each listed once here and once in the table of
// kinds (requests/request.hpp).
template <>
struct AreaList<Area::station> {
    using type = KindList<Wsjtx, Rig, HamlibLaunch, HamlibModels, HamlibFolder, SerialPorts, RigTest, RigIdentify,
                          Rotor, ConfigureRotor, RotorOptions, RotorIdentify, RigTune, RotorTurn, RotorStop, RotorPark,
                          SavePreset, SaveEquipmentPreset, ActivatePreset, DeletePreset, UpdatePreset, SetOperating>;
};

}  // namespace korvale::requests
