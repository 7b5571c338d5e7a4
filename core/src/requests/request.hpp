#pragma once
// The desktop request: one record per request kind, the kinds in one table
// (json_variants below) whose position is the kind's number, 0 to 137, the
// number the dispatch, its read-only set and its mobile subset go by.
//
// A request is an object whose member `command` names the kind and whose
// other members are the kind's fields, or an array of the kind's name and
// the fields in declaration order. Each kind's record declares its fields
// once, in a table; the classes:
//   field      required: absent is "missing field `x`", null a type error;
//   optional   absent or null is none; the array form needs its element;
//   defaulted  absent takes the default (a std::optional one: none), the
//              array form may stop before it; null is a type error unless
//              the member is itself optional.
// Kinds without fields ignore every member but `command`. Fields hold the
// records of other subsystems where those exist (model::Qso, model::Entry,
// model::Operating, the station settings of model and wsjtx,
// cabrillo::CabrilloOptions); the rest are held as given for now
// (requests/held.hpp).
// Passwords, keys and passphrases are SecretBytes. Texts: the tables of
// envelope_test.cpp, rules_test.cpp and forms_test.cpp in core/tests/requests.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/ids.hpp"
#include "base/secret.hpp"
#include "cabrillo/json.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "model/entry_json.hpp"
#include "model/hardware.hpp"
#include "model/launch.hpp"
#include "model/operating_json.hpp"
#include "model/qso_json.hpp"
#include "model/rig_settings.hpp"
#include "model/rotor_settings.hpp"
#include "requests/arguments.hpp"
#include "requests/held.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::requests {

// 0 snapshot
struct Snapshot {
    bool operator==(const Snapshot&) const = default;
};

// 1 qrz_accounts
struct QrzAccounts {
    bool operator==(const QrzAccounts&) const = default;
};

// 2 set_qrz
struct SetQrz {
    std::string call;
    SecretBytes key;
    bool operator==(const SetQrz&) const = default;
};
constexpr auto json_record(json::type_t<SetQrz>) {
    return json::struct_variant<SetQrz>("Request::SetQrz", json::field("call", &SetQrz::call),
                                        json::field("key", &SetQrz::key));
}

// 3 clear_qrz
struct ClearQrz {
    std::string call;
    bool operator==(const ClearQrz&) const = default;
};
constexpr auto json_record(json::type_t<ClearQrz>) {
    return json::struct_variant<ClearQrz>("Request::ClearQrz", json::field("call", &ClearQrz::call));
}

// 4 eqsl_accounts
struct EqslAccounts {
    bool operator==(const EqslAccounts&) const = default;
};

// 5 set_eqsl
struct SetEqsl {
    std::string user;
    SecretBytes password;
    std::string nickname;
    bool operator==(const SetEqsl&) const = default;
};
constexpr auto json_record(json::type_t<SetEqsl>) {
    return json::struct_variant<SetEqsl>("Request::SetEqsl", json::field("user", &SetEqsl::user),
                                         json::field("password", &SetEqsl::password),
                                         json::defaulted("nickname", &SetEqsl::nickname));
}

// 6 clear_eqsl
struct ClearEqsl {
    std::string user;
    bool operator==(const ClearEqsl&) const = default;
};
constexpr auto json_record(json::type_t<ClearEqsl>) {
    return json::struct_variant<ClearEqsl>("Request::ClearEqsl", json::field("user", &ClearEqsl::user));
}

// 7 eqsl_waiting
struct EqslWaiting {
    bool operator==(const EqslWaiting&) const = default;
};

// 8 eqsl_send
struct EqslSend {
    std::optional<ContactSelection> selection;
    bool operator==(const EqslSend&) const = default;
};
constexpr auto json_record(json::type_t<EqslSend>) {
    return json::struct_variant<EqslSend>("Request::EqslSend", json::defaulted("selection", &EqslSend::selection));
}

// 9 eqsl_receive
struct EqslReceive {
    bool operator==(const EqslReceive&) const = default;
};

// 10 lotw_accounts
struct LotwAccounts {
    bool operator==(const LotwAccounts&) const = default;
};

// 11 set_lotw
struct SetLotw {
    std::string user;
    SecretBytes password;
    bool operator==(const SetLotw&) const = default;
};
constexpr auto json_record(json::type_t<SetLotw>) {
    return json::struct_variant<SetLotw>("Request::SetLotw", json::field("user", &SetLotw::user),
                                         json::field("password", &SetLotw::password));
}

// 12 clear_lotw
struct ClearLotw {
    std::string user;
    bool operator==(const ClearLotw&) const = default;
};
constexpr auto json_record(json::type_t<ClearLotw>) {
    return json::struct_variant<ClearLotw>("Request::ClearLotw", json::field("user", &ClearLotw::user));
}

// 13 lotw_receive
struct LotwReceive {
    bool everything = false;
    bool operator==(const LotwReceive&) const = default;
};
constexpr auto json_record(json::type_t<LotwReceive>) {
    return json::struct_variant<LotwReceive>("Request::LotwReceive",
                                             json::defaulted("everything", &LotwReceive::everything));
}

// 14 qrz_waiting
struct QrzWaiting {
    std::optional<ContactSelection> selection;
    bool operator==(const QrzWaiting&) const = default;
};
constexpr auto json_record(json::type_t<QrzWaiting>) {
    return json::struct_variant<QrzWaiting>("Request::QrzWaiting",
                                            json::defaulted("selection", &QrzWaiting::selection));
}

// 15 lotw_sending
struct LotwSending {
    std::optional<ContactSelection> selection;
    bool operator==(const LotwSending&) const = default;
};
constexpr auto json_record(json::type_t<LotwSending>) {
    return json::struct_variant<LotwSending>("Request::LotwSending",
                                             json::defaulted("selection", &LotwSending::selection));
}

// 16 set_tqsl
struct SetTqsl {
    std::string path;
    bool operator==(const SetTqsl&) const = default;
};
constexpr auto json_record(json::type_t<SetTqsl>) {
    return json::struct_variant<SetTqsl>("Request::SetTqsl", json::field("path", &SetTqsl::path));
}

// 17 lotw_send
struct LotwSend {
    std::map<std::string, std::string> locations;
    std::optional<ContactSelection> selection;
    bool operator==(const LotwSend&) const = default;
};
constexpr auto json_record(json::type_t<LotwSend>) {
    return json::struct_variant<LotwSend>("Request::LotwSend", json::field("locations", &LotwSend::locations),
                                          json::defaulted("selection", &LotwSend::selection));
}

// 18 qrz_confirm
struct QrzConfirm {
    std::vector<Uuid> ids;
    bool upload = false;
    bool operator==(const QrzConfirm&) const = default;
};
constexpr auto json_record(json::type_t<QrzConfirm>) {
    return json::struct_variant<QrzConfirm>("Request::QrzConfirm", json::field("ids", &QrzConfirm::ids),
                                            json::field("upload", &QrzConfirm::upload));
}

// 19 qrz_compare
struct QrzCompare {
    bool operator==(const QrzCompare&) const = default;
};

// 20 reviews
struct Reviews {
    bool operator==(const Reviews&) const = default;
};

// 21 review
struct Review {
    std::string service;
    bool operator==(const Review&) const = default;
};
constexpr auto json_record(json::type_t<Review>) {
    return json::struct_variant<Review>("Request::Review", json::field("service", &Review::service));
}

// 22 qrz_send_missing
struct QrzSendMissing {
    std::vector<Uuid> ids;
    bool operator==(const QrzSendMissing&) const = default;
};
constexpr auto json_record(json::type_t<QrzSendMissing>) {
    return json::struct_variant<QrzSendMissing>("Request::QrzSendMissing", json::field("ids", &QrzSendMissing::ids));
}

// 23 qrz_import_missing
struct QrzImportMissing {
    std::optional<Uuid> activity;
    std::vector<std::string> close_kinds;
    bool operator==(const QrzImportMissing&) const = default;
};
constexpr auto json_record(json::type_t<QrzImportMissing>) {
    return json::struct_variant<QrzImportMissing>("Request::QrzImportMissing",
                                                  json::defaulted("activity", &QrzImportMissing::activity),
                                                  json::defaulted("close_kinds", &QrzImportMissing::close_kinds));
}

// 24 qrz_trash_spares
struct QrzTrashSpares {
    std::vector<std::vector<Uuid>> groups;
    bool operator==(const QrzTrashSpares&) const = default;
};
constexpr auto json_record(json::type_t<QrzTrashSpares>) {
    return json::struct_variant<QrzTrashSpares>("Request::QrzTrashSpares",
                                                json::field("groups", &QrzTrashSpares::groups));
}

// 25 export_qsl
struct ExportQsl {
    std::vector<Uuid> ids;
    std::filesystem::path path;
    bool operator==(const ExportQsl&) const = default;
};
constexpr auto json_record(json::type_t<ExportQsl>) {
    return json::struct_variant<ExportQsl>("Request::ExportQsl", json::field("ids", &ExportQsl::ids),
                                           json::field("path", &ExportQsl::path));
}

// 26 qsl_file_name
struct QslFileName {
    std::vector<Uuid> ids;
    bool operator==(const QslFileName&) const = default;
};
constexpr auto json_record(json::type_t<QslFileName>) {
    return json::struct_variant<QslFileName>("Request::QslFileName", json::field("ids", &QslFileName::ids));
}

// 27 export_qsl_folder
struct ExportQslFolder {
    std::vector<Uuid> ids;
    std::filesystem::path directory;
    bool operator==(const ExportQslFolder&) const = default;
};
constexpr auto json_record(json::type_t<ExportQslFolder>) {
    return json::struct_variant<ExportQslFolder>("Request::ExportQslFolder", json::field("ids", &ExportQslFolder::ids),
                                                 json::field("directory", &ExportQslFolder::directory));
}

// 28 restore_contacts
struct RestoreContacts {
    std::vector<Uuid> ids;
    bool operator==(const RestoreContacts&) const = default;
};
constexpr auto json_record(json::type_t<RestoreContacts>) {
    return json::struct_variant<RestoreContacts>("Request::RestoreContacts", json::field("ids", &RestoreContacts::ids));
}

// 29 purge_contacts
struct PurgeContacts {
    std::vector<Uuid> ids;
    bool operator==(const PurgeContacts&) const = default;
};
constexpr auto json_record(json::type_t<PurgeContacts>) {
    return json::struct_variant<PurgeContacts>("Request::PurgeContacts", json::field("ids", &PurgeContacts::ids));
}

// 30 preview_qsl
struct PreviewQsl {
    std::string text;
    bool operator==(const PreviewQsl&) const = default;
};
constexpr auto json_record(json::type_t<PreviewQsl>) {
    return json::struct_variant<PreviewQsl>("Request::PreviewQsl", json::field("text", &PreviewQsl::text));
}

// 31 accept_qsl
struct AcceptQsl {
    std::string text;
    std::vector<QslSelection> selected;
    bool recognize = false;
    bool operator==(const AcceptQsl&) const = default;
};
constexpr auto json_record(json::type_t<AcceptQsl>) {
    return json::struct_variant<AcceptQsl>("Request::AcceptQsl", json::field("text", &AcceptQsl::text),
                                           json::field("selected", &AcceptQsl::selected),
                                           json::field("recognize", &AcceptQsl::recognize));
}

// 32 set_sync_preferences
struct SetSyncPreferences {
    SyncPreferences preferences;
    bool operator==(const SetSyncPreferences&) const = default;
};
constexpr auto json_record(json::type_t<SetSyncPreferences>) {
    return json::struct_variant<SetSyncPreferences>("Request::SetSyncPreferences",
                                                    json::field("preferences", &SetSyncPreferences::preferences));
}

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

// 49 check_update
struct CheckUpdate {
    bool now = false;
    bool operator==(const CheckUpdate&) const = default;
};
constexpr auto json_record(json::type_t<CheckUpdate>) {
    return json::struct_variant<CheckUpdate>("Request::CheckUpdate", json::defaulted("now", &CheckUpdate::now));
}

// 50 set_update_check
struct SetUpdateCheck {
    bool enabled = false;
    bool operator==(const SetUpdateCheck&) const = default;
};
constexpr auto json_record(json::type_t<SetUpdateCheck>) {
    return json::struct_variant<SetUpdateCheck>("Request::SetUpdateCheck",
                                                json::field("enabled", &SetUpdateCheck::enabled));
}

// 51 connect
struct Connect {
    bool operator==(const Connect&) const = default;
};

// 52 network
struct Network {
    bool lan = false;
    bool internet = false;
    bool operator==(const Network&) const = default;
};
constexpr auto json_record(json::type_t<Network>) {
    return json::struct_variant<Network>("Request::Network", json::field("lan", &Network::lan),
                                         json::field("internet", &Network::internet));
}

// 53 init
struct Init {
    std::string name;
    bool join_device = false;
    std::optional<std::string> logbook;
    bool listener = false;
    bool operator==(const Init&) const = default;
};
constexpr auto json_record(json::type_t<Init>) {
    return json::struct_variant<Init>(
        "Request::Init", json::field("name", &Init::name), json::field("join_device", &Init::join_device),
        json::defaulted("logbook", &Init::logbook), json::defaulted("listener", &Init::listener));
}

// 54 save
struct Save {
    std::optional<Uuid> id;
    model::Qso qso;
    std::vector<std::string> expected_heads;
    bool restore = false;
    bool operator==(const Save&) const = default;
};
constexpr auto json_record(json::type_t<Save>) {
    return json::struct_variant<Save>("Request::Save", json::optional("id", &Save::id), json::field("qso", &Save::qso),
                                      json::field("expected_heads", &Save::expected_heads),
                                      json::field("restore", &Save::restore));
}

// 55 delete
struct Delete {
    Uuid id{};
    std::vector<std::string> expected_heads;
    bool operator==(const Delete&) const = default;
};
constexpr auto json_record(json::type_t<Delete>) {
    return json::struct_variant<Delete>("Request::Delete", json::field("id", &Delete::id),
                                        json::field("expected_heads", &Delete::expected_heads));
}

// 56 purge
struct Purge {
    Uuid id{};
    std::vector<std::string> expected_heads;
    bool operator==(const Purge&) const = default;
};
constexpr auto json_record(json::type_t<Purge>) {
    return json::struct_variant<Purge>("Request::Purge", json::field("id", &Purge::id),
                                       json::field("expected_heads", &Purge::expected_heads));
}

// 57 empty_trash
struct EmptyTrash {
    bool operator==(const EmptyTrash&) const = default;
};

// 58 history
struct History {
    Uuid id{};
    bool operator==(const History&) const = default;
};
constexpr auto json_record(json::type_t<History>) {
    return json::struct_variant<History>("Request::History", json::field("id", &History::id));
}

// 59 listen
struct Listen {
    std::uint16_t port = 0;
    bool operator==(const Listen&) const = default;
};
constexpr auto json_record(json::type_t<Listen>) {
    return json::struct_variant<Listen>("Request::Listen", json::field("port", &Listen::port));
}

// 60 listen_p2p
struct ListenP2p {
    bool operator==(const ListenP2p&) const = default;
};

// 61 invite
struct Invite {
    std::optional<std::string> address;
    bool operator==(const Invite&) const = default;
};
constexpr auto json_record(json::type_t<Invite>) {
    return json::struct_variant<Invite>("Request::Invite", json::defaulted("address", &Invite::address));
}

// 62 discovery
struct Discovery {
    bool enabled = false;
    bool operator==(const Discovery&) const = default;
};
constexpr auto json_record(json::type_t<Discovery>) {
    return json::struct_variant<Discovery>("Request::Discovery", json::field("enabled", &Discovery::enabled));
}

// 63 relay
struct Relay {
    std::optional<std::string> url;
    bool operator==(const Relay&) const = default;
};
constexpr auto json_record(json::type_t<Relay>) {
    return json::struct_variant<Relay>("Request::Relay", json::defaulted("url", &Relay::url));
}

// 64 revoke
struct Revoke {
    Uuid device{};
    std::string name;
    bool operator==(const Revoke&) const = default;
};
constexpr auto json_record(json::type_t<Revoke>) {
    return json::struct_variant<Revoke>("Request::Revoke", json::field("device", &Revoke::device),
                                        json::field("name", &Revoke::name));
}

// 65 hide_device
struct HideDevice {
    Uuid device{};
    bool operator==(const HideDevice&) const = default;
};
constexpr auto json_record(json::type_t<HideDevice>) {
    return json::struct_variant<HideDevice>("Request::HideDevice", json::field("device", &HideDevice::device));
}

// 66 unhide_device
struct UnhideDevice {
    Uuid device{};
    bool operator==(const UnhideDevice&) const = default;
};
constexpr auto json_record(json::type_t<UnhideDevice>) {
    return json::struct_variant<UnhideDevice>("Request::UnhideDevice", json::field("device", &UnhideDevice::device));
}

// 67 join
struct Join {
    std::string ticket;
    std::string fingerprint;
    bool operator==(const Join&) const = default;
};
constexpr auto json_record(json::type_t<Join>) {
    return json::struct_variant<Join>("Request::Join", json::field("ticket", &Join::ticket),
                                      json::field("fingerprint", &Join::fingerprint));
}

// 68 remember
struct Remember {
    Uuid device{};
    std::string address;
    bool operator==(const Remember&) const = default;
};
constexpr auto json_record(json::type_t<Remember>) {
    return json::struct_variant<Remember>("Request::Remember", json::field("device", &Remember::device),
                                          json::field("address", &Remember::address));
}

// 69 sync
struct Sync {
    bool operator==(const Sync&) const = default;
};

// 70 peers
struct Peers {
    bool operator==(const Peers&) const = default;
};

// 71 vocabulary
struct Vocabulary {
    bool operator==(const Vocabulary&) const = default;
};

// 72 contact_history
struct ContactHistory {
    std::string call;
    std::string band;
    std::string mode;
    std::string contest;
    bool operator==(const ContactHistory&) const = default;
};
constexpr auto json_record(json::type_t<ContactHistory>) {
    return json::struct_variant<ContactHistory>("Request::ContactHistory", json::field("call", &ContactHistory::call),
                                                json::defaulted("band", &ContactHistory::band),
                                                json::defaulted("mode", &ContactHistory::mode),
                                                json::defaulted("contest", &ContactHistory::contest));
}

// 73 log_stats
struct LogStats {
    bool operator==(const LogStats&) const = default;
};

// 74 reference_marks
struct ReferenceMarks {
    std::vector<model::Reference> references;
    std::vector<model::Reference> own;
    std::optional<MarkDraft> draft;
    bool operator==(const ReferenceMarks&) const = default;
};
constexpr auto json_record(json::type_t<ReferenceMarks>) {
    return json::struct_variant<ReferenceMarks>(
        "Request::ReferenceMarks", json::field("references", &ReferenceMarks::references),
        json::field("own", &ReferenceMarks::own), json::defaulted("draft", &ReferenceMarks::draft));
}

// 75 spot_marks
struct SpotMarks {
    std::vector<SpotProbe> spots;
    bool operator==(const SpotMarks&) const = default;
};
constexpr auto json_record(json::type_t<SpotMarks>) {
    return json::struct_variant<SpotMarks>("Request::SpotMarks", json::field("spots", &SpotMarks::spots));
}

// 76 open_pairing
struct OpenPairing {
    bool operator==(const OpenPairing&) const = default;
};

// 77 find_pairing
struct FindPairing {
    bool operator==(const FindPairing&) const = default;
};

// 78 close_pairing
struct ClosePairing {
    bool operator==(const ClosePairing&) const = default;
};

// 79 answer_pairing
struct AnswerPairing {
    bool accept = false;
    bool operator==(const AnswerPairing&) const = default;
};
constexpr auto json_record(json::type_t<AnswerPairing>) {
    return json::struct_variant<AnswerPairing>("Request::AnswerPairing", json::field("accept", &AnswerPairing::accept));
}

// 80 request_pairing
struct RequestPairing {
    std::string address;
    std::string code;
    bool operator==(const RequestPairing&) const = default;
};
constexpr auto json_record(json::type_t<RequestPairing>) {
    return json::struct_variant<RequestPairing>("Request::RequestPairing",
                                                json::field("address", &RequestPairing::address),
                                                json::field("code", &RequestPairing::code));
}

// 81 rename_logbook
struct RenameLogbook {
    std::string name;
    bool operator==(const RenameLogbook&) const = default;
};
constexpr auto json_record(json::type_t<RenameLogbook>) {
    return json::struct_variant<RenameLogbook>("Request::RenameLogbook", json::field("name", &RenameLogbook::name));
}

// 82 rename_device
struct RenameDevice {
    std::string name;
    bool operator==(const RenameDevice&) const = default;
};
constexpr auto json_record(json::type_t<RenameDevice>) {
    return json::struct_variant<RenameDevice>("Request::RenameDevice", json::field("name", &RenameDevice::name));
}

// 83 lookup
struct Lookup {
    std::string call;
    bool operator==(const Lookup&) const = default;
};
constexpr auto json_record(json::type_t<Lookup>) {
    return json::struct_variant<Lookup>("Request::Lookup", json::field("call", &Lookup::call));
}

// 84 set_lookup
struct SetLookup {
    Provider provider{};
    std::string username;
    SecretBytes password;
    bool verify = false;
    bool operator==(const SetLookup&) const = default;
};
constexpr auto json_record(json::type_t<SetLookup>) {
    return json::struct_variant<SetLookup>("Request::SetLookup", json::field("provider", &SetLookup::provider),
                                           json::field("username", &SetLookup::username),
                                           json::field("password", &SetLookup::password),
                                           json::defaulted("verify", &SetLookup::verify));
}

// 85 clear_lookup
struct ClearLookup {
    std::optional<Provider> provider;
    bool operator==(const ClearLookup&) const = default;
};
constexpr auto json_record(json::type_t<ClearLookup>) {
    return json::struct_variant<ClearLookup>("Request::ClearLookup",
                                             json::defaulted("provider", &ClearLookup::provider));
}

// 86 move_lookup
struct MoveLookup {
    Provider provider{};
    bool earlier = false;
    bool operator==(const MoveLookup&) const = default;
};
constexpr auto json_record(json::type_t<MoveLookup>) {
    return json::struct_variant<MoveLookup>("Request::MoveLookup", json::field("provider", &MoveLookup::provider),
                                            json::field("earlier", &MoveLookup::earlier));
}

// 87 link_peer
struct LinkPeer {
    std::string identity;
    std::string label;
    bool operator==(const LinkPeer&) const = default;
};
constexpr auto json_record(json::type_t<LinkPeer>) {
    return json::struct_variant<LinkPeer>("Request::LinkPeer", json::field("identity", &LinkPeer::identity),
                                          json::field("label", &LinkPeer::label));
}

// 88 issue_claim
struct IssueClaim {
    Uuid qso{};
    std::optional<std::string> grid;
    bool operator==(const IssueClaim&) const = default;
};
constexpr auto json_record(json::type_t<IssueClaim>) {
    return json::struct_variant<IssueClaim>("Request::IssueClaim", json::field("qso", &IssueClaim::qso),
                                            json::defaulted("grid", &IssueClaim::grid));
}

// 89 export_claim
struct ExportClaim {
    Uuid claim{};
    bool operator==(const ExportClaim&) const = default;
};
constexpr auto json_record(json::type_t<ExportClaim>) {
    return json::struct_variant<ExportClaim>("Request::ExportClaim", json::field("claim", &ExportClaim::claim));
}

// 90 import_claim
struct ImportClaim {
    std::string envelope;
    bool operator==(const ImportClaim&) const = default;
};
constexpr auto json_record(json::type_t<ImportClaim>) {
    return json::struct_variant<ImportClaim>("Request::ImportClaim", json::field("envelope", &ImportClaim::envelope));
}

// 91 confirm_match
struct ConfirmMatch {
    Uuid claim{};
    std::string peer_claim;
    HeldDivergence accepted;
    bool operator==(const ConfirmMatch&) const = default;
};
constexpr auto json_record(json::type_t<ConfirmMatch>) {
    return json::struct_variant<ConfirmMatch>("Request::ConfirmMatch", json::field("claim", &ConfirmMatch::claim),
                                              json::field("peer_claim", &ConfirmMatch::peer_claim),
                                              json::defaulted("accepted", &ConfirmMatch::accepted));
}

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

// 97 prepare_export
struct PrepareExport {
    HeldRuleSource source;
    std::string recipe;
    HeldExportSelection selection;
    bool operator==(const PrepareExport&) const = default;
};
constexpr auto json_record(json::type_t<PrepareExport>) {
    return json::struct_variant<PrepareExport>("Request::PrepareExport", json::field("source", &PrepareExport::source),
                                               json::field("recipe", &PrepareExport::recipe),
                                               json::field("selection", &PrepareExport::selection));
}

// 98 programs
struct Programs {
    bool operator==(const Programs&) const = default;
};

// 99 sign_program
struct SignProgram {
    std::string text;
    bool operator==(const SignProgram&) const = default;
};
constexpr auto json_record(json::type_t<SignProgram>) {
    return json::struct_variant<SignProgram>("Request::SignProgram", json::field("text", &SignProgram::text));
}

// 100 preview_program
struct PreviewProgram {
    std::string text;
    std::string station_callsign;
    bool operator==(const PreviewProgram&) const = default;
};
constexpr auto json_record(json::type_t<PreviewProgram>) {
    return json::struct_variant<PreviewProgram>("Request::PreviewProgram", json::field("text", &PreviewProgram::text),
                                                json::field("station_callsign", &PreviewProgram::station_callsign));
}

// 101 install_program
struct InstallProgram {
    std::string text;
    std::string station_callsign;
    bool operator==(const InstallProgram&) const = default;
};
constexpr auto json_record(json::type_t<InstallProgram>) {
    return json::struct_variant<InstallProgram>("Request::InstallProgram", json::field("text", &InstallProgram::text),
                                                json::field("station_callsign", &InstallProgram::station_callsign));
}

// 102 evaluate_program
struct EvaluateProgram {
    std::string digest;
    std::string station_callsign;
    bool operator==(const EvaluateProgram&) const = default;
};
constexpr auto json_record(json::type_t<EvaluateProgram>) {
    return json::struct_variant<EvaluateProgram>("Request::EvaluateProgram",
                                                 json::field("digest", &EvaluateProgram::digest),
                                                 json::field("station_callsign", &EvaluateProgram::station_callsign));
}

// 103 completion_entries
struct CompletionEntries {
    std::string digest;
    std::string station_callsign;
    bool missing = false;
    std::string query;
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    bool operator==(const CompletionEntries&) const = default;
};
constexpr auto json_record(json::type_t<CompletionEntries>) {
    return json::struct_variant<CompletionEntries>(
        "Request::CompletionEntries", json::field("digest", &CompletionEntries::digest),
        json::field("station_callsign", &CompletionEntries::station_callsign),
        json::field("missing", &CompletionEntries::missing), json::defaulted("query", &CompletionEntries::query),
        json::defaulted("offset", &CompletionEntries::offset).expect("usize"),
        json::field("limit", &CompletionEntries::limit).expect("usize"));
}

// 104 remove_program
struct RemoveProgram {
    std::string digest;
    std::string station_callsign;
    bool operator==(const RemoveProgram&) const = default;
};
constexpr auto json_record(json::type_t<RemoveProgram>) {
    return json::struct_variant<RemoveProgram>("Request::RemoveProgram", json::field("digest", &RemoveProgram::digest),
                                               json::field("station_callsign", &RemoveProgram::station_callsign));
}

// 105 set_program_active
struct SetProgramActive {
    std::string digest;
    std::string station_callsign;
    bool active = false;
    bool operator==(const SetProgramActive&) const = default;
};
constexpr auto json_record(json::type_t<SetProgramActive>) {
    return json::struct_variant<SetProgramActive>("Request::SetProgramActive",
                                                  json::field("digest", &SetProgramActive::digest),
                                                  json::field("station_callsign", &SetProgramActive::station_callsign),
                                                  json::field("active", &SetProgramActive::active));
}

// 106 map_rows
struct MapRows {
    LogFilter filter;
    bool operator==(const MapRows&) const = default;
};
constexpr auto json_record(json::type_t<MapRows>) {
    return json::struct_variant<MapRows>("Request::MapRows", json::defaulted("filter", &MapRows::filter));
}

// 107 catalogs
struct Catalogs {
    bool operator==(const Catalogs&) const = default;
};

// 108 published_programs
struct PublishedPrograms {
    bool background = false;
    bool operator==(const PublishedPrograms&) const = default;
};
constexpr auto json_record(json::type_t<PublishedPrograms>) {
    return json::struct_variant<PublishedPrograms>("Request::PublishedPrograms",
                                                   json::defaulted("background", &PublishedPrograms::background));
}

// 109 add_published_program
struct AddPublishedProgram {
    std::string file;
    bool operator==(const AddPublishedProgram&) const = default;
};
constexpr auto json_record(json::type_t<AddPublishedProgram>) {
    return json::struct_variant<AddPublishedProgram>("Request::AddPublishedProgram",
                                                     json::field("file", &AddPublishedProgram::file));
}

// 110 add_published_catalog
struct AddPublishedCatalog {
    std::string file;
    bool operator==(const AddPublishedCatalog&) const = default;
};
constexpr auto json_record(json::type_t<AddPublishedCatalog>) {
    return json::struct_variant<AddPublishedCatalog>("Request::AddPublishedCatalog",
                                                     json::field("file", &AddPublishedCatalog::file));
}

// 111 install_catalog
struct InstallCatalog {
    std::string text;
    bool operator==(const InstallCatalog&) const = default;
};
constexpr auto json_record(json::type_t<InstallCatalog>) {
    return json::struct_variant<InstallCatalog>("Request::InstallCatalog", json::field("text", &InstallCatalog::text));
}

// 112 remove_catalog
struct RemoveCatalog {
    std::string program;
    bool operator==(const RemoveCatalog&) const = default;
};
constexpr auto json_record(json::type_t<RemoveCatalog>) {
    return json::struct_variant<RemoveCatalog>("Request::RemoveCatalog",
                                               json::field("program", &RemoveCatalog::program));
}

// 113 scan_notes
struct ScanNotes {
    std::string program;
    bool operator==(const ScanNotes&) const = default;
};
constexpr auto json_record(json::type_t<ScanNotes>) {
    return json::struct_variant<ScanNotes>("Request::ScanNotes", json::field("program", &ScanNotes::program));
}

// 114 apply_notes
struct ApplyNotes {
    std::string program;
    std::vector<std::pair<Uuid, std::string>> picks;
    bool operator==(const ApplyNotes&) const = default;
};
constexpr auto json_record(json::type_t<ApplyNotes>) {
    return json::struct_variant<ApplyNotes>("Request::ApplyNotes", json::field("program", &ApplyNotes::program),
                                            json::field("picks", &ApplyNotes::picks));
}

// 115 publish_export
struct PublishExport {
    Uuid preview{};
    std::string directory;
    bool operator==(const PublishExport&) const = default;
};
constexpr auto json_record(json::type_t<PublishExport>) {
    return json::struct_variant<PublishExport>("Request::PublishExport",
                                               json::field("preview", &PublishExport::preview),
                                               json::field("directory", &PublishExport::directory));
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

// 117 log_entry
struct LogEntry {
    Uuid id{};
    model::Entry entry;
    std::optional<model::Operating> expected_operating;
    bool operator==(const LogEntry&) const = default;
};
constexpr auto json_record(json::type_t<LogEntry>) {
    return json::struct_variant<LogEntry>("Request::LogEntry", json::field("id", &LogEntry::id),
                                          json::field("entry", &LogEntry::entry),
                                          json::defaulted("expected_operating", &LogEntry::expected_operating));
}

// 118 import_adif
struct ImportAdif {
    std::string path;
    std::string station_callsign;
    bool dry_run = false;
    std::string encoding;
    std::optional<Uuid> activity;
    bool operator==(const ImportAdif&) const = default;
};
constexpr auto json_record(json::type_t<ImportAdif>) {
    return json::struct_variant<ImportAdif>("Request::ImportAdif", json::field("path", &ImportAdif::path),
                                            json::defaulted("station_callsign", &ImportAdif::station_callsign),
                                            json::defaulted("dry_run", &ImportAdif::dry_run),
                                            json::defaulted("encoding", &ImportAdif::encoding),
                                            json::defaulted("activity", &ImportAdif::activity));
}

// 119 mark_confirmation
struct MarkConfirmation {
    ContactSelection selection;
    std::vector<MarkChannel> channels;
    std::string date;
    std::optional<QslRoute> via;
    bool dry_run = false;
    bool operator==(const MarkConfirmation&) const = default;
};
constexpr auto json_record(json::type_t<MarkConfirmation>) {
    return json::struct_variant<MarkConfirmation>(
        "Request::MarkConfirmation", json::field("selection", &MarkConfirmation::selection),
        json::field("channels", &MarkConfirmation::channels), json::field("date", &MarkConfirmation::date),
        json::defaulted("via", &MarkConfirmation::via), json::defaulted("dry_run", &MarkConfirmation::dry_run));
}

// 120 assign_activity
struct AssignActivity {
    ContactSelection selection;
    std::optional<Uuid> activity;
    bool dry_run = false;
    bool operator==(const AssignActivity&) const = default;
};
constexpr auto json_record(json::type_t<AssignActivity>) {
    return json::struct_variant<AssignActivity>(
        "Request::AssignActivity", json::field("selection", &AssignActivity::selection),
        json::optional("activity", &AssignActivity::activity), json::defaulted("dry_run", &AssignActivity::dry_run));
}

// 121 trash_contacts
struct TrashContacts {
    ContactSelection selection;
    bool operator==(const TrashContacts&) const = default;
};
constexpr auto json_record(json::type_t<TrashContacts>) {
    return json::struct_variant<TrashContacts>("Request::TrashContacts",
                                               json::field("selection", &TrashContacts::selection));
}

// 122 callsign_survey
struct CallsignSurvey {
    bool operator==(const CallsignSurvey&) const = default;
};

// 123 fill_from_callsigns
struct FillFromCallsigns {
    bool operator==(const FillFromCallsigns&) const = default;
};

// 124 export_adif
struct ExportAdif {
    std::string path;
    std::vector<Uuid> ids;
    LogFilter filter;
    bool operator==(const ExportAdif&) const = default;
};
constexpr auto json_record(json::type_t<ExportAdif>) {
    return json::struct_variant<ExportAdif>("Request::ExportAdif", json::field("path", &ExportAdif::path),
                                            json::defaulted("ids", &ExportAdif::ids),
                                            json::defaulted("filter", &ExportAdif::filter));
}

// 125 contest_sessions
struct ContestSessions {
    bool operator==(const ContestSessions&) const = default;
};

// 126 cabrillo
struct Cabrillo {
    std::string contest;
    std::string start;
    cabrillo::CabrilloOptions options;
    std::optional<std::string> path;
    bool operator==(const Cabrillo&) const = default;
};
constexpr auto json_record(json::type_t<Cabrillo>) {
    return json::struct_variant<Cabrillo>(
        "Request::Cabrillo", json::field("contest", &Cabrillo::contest), json::field("start", &Cabrillo::start),
        json::defaulted("options", &Cabrillo::options), json::defaulted("path", &Cabrillo::path));
}

// 127 adif_file_name
struct AdifFileName {
    std::optional<std::uint64_t> count;
    bool operator==(const AdifFileName&) const = default;
};
constexpr auto json_record(json::type_t<AdifFileName>) {
    return json::struct_variant<AdifFileName>("Request::AdifFileName",
                                              json::defaulted("count", &AdifFileName::count).expect("usize"));
}

// 128 rows
struct Rows {
    RowsPage page{};
    std::string query;
    RowsSort sort{};
    bool descending = false;
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    bool only_new = false;
    bool unconfirmed = false;
    bool confirmed = false;
    std::vector<std::string> bands;
    std::vector<std::string> modes;
    std::vector<std::string> activities;
    std::string grid;
    std::vector<Uuid> ids;
    std::string day;
    bool operator==(const Rows&) const = default;
};
constexpr auto json_record(json::type_t<Rows>) {
    return json::struct_variant<Rows>(
        "Request::Rows", json::field("page", &Rows::page), json::defaulted("query", &Rows::query),
        json::field("sort", &Rows::sort), json::defaulted("descending", &Rows::descending),
        json::defaulted("offset", &Rows::offset).expect("usize"), json::field("limit", &Rows::limit).expect("usize"),
        json::defaulted("only_new", &Rows::only_new), json::defaulted("unconfirmed", &Rows::unconfirmed),
        json::defaulted("confirmed", &Rows::confirmed), json::defaulted("bands", &Rows::bands),
        json::defaulted("modes", &Rows::modes), json::defaulted("activities", &Rows::activities),
        json::defaulted("grid", &Rows::grid), json::defaulted("ids", &Rows::ids), json::defaulted("day", &Rows::day));
}

// 129 statistics
struct Statistics {
    LogFilter filter;
    bool operator==(const Statistics&) const = default;
};
constexpr auto json_record(json::type_t<Statistics>) {
    return json::struct_variant<Statistics>("Request::Statistics", json::defaulted("filter", &Statistics::filter));
}

// 130 export_recovery
struct ExportRecovery {
    std::string path;
    SecretBytes passphrase;
    bool operator==(const ExportRecovery&) const = default;
};
constexpr auto json_record(json::type_t<ExportRecovery>) {
    return json::struct_variant<ExportRecovery>("Request::ExportRecovery", json::field("path", &ExportRecovery::path),
                                                json::field("passphrase", &ExportRecovery::passphrase));
}

// 131 inspect_recovery
struct InspectRecovery {
    std::string path;
    bool operator==(const InspectRecovery&) const = default;
};
constexpr auto json_record(json::type_t<InspectRecovery>) {
    return json::struct_variant<InspectRecovery>("Request::InspectRecovery",
                                                 json::field("path", &InspectRecovery::path));
}

// 132 restore_recovery
struct RestoreRecovery {
    std::string path;
    SecretBytes passphrase;
    std::string name;
    std::optional<std::string> backup;
    bool operator==(const RestoreRecovery&) const = default;
};
constexpr auto json_record(json::type_t<RestoreRecovery>) {
    return json::struct_variant<RestoreRecovery>(
        "Request::RestoreRecovery", json::field("path", &RestoreRecovery::path),
        json::field("passphrase", &RestoreRecovery::passphrase), json::field("name", &RestoreRecovery::name),
        json::defaulted("backup", &RestoreRecovery::backup));
}

// 133 backup
struct Backup {
    bool operator==(const Backup&) const = default;
};

// 134 set_backup_folder
struct SetBackupFolder {
    std::optional<std::string> folder;
    bool operator==(const SetBackupFolder&) const = default;
};
constexpr auto json_record(json::type_t<SetBackupFolder>) {
    return json::struct_variant<SetBackupFolder>("Request::SetBackupFolder",
                                                 json::optional("folder", &SetBackupFolder::folder));
}

// 135 back_up_now
struct BackUpNow {
    bool operator==(const BackUpNow&) const = default;
};

// 136 check_backup
struct CheckBackup {
    Uuid collection{};
    bool operator==(const CheckBackup&) const = default;
};
constexpr auto json_record(json::type_t<CheckBackup>) {
    return json::struct_variant<CheckBackup>("Request::CheckBackup",
                                             json::field("collection", &CheckBackup::collection));
}

// 137 find_backups
struct FindBackups {
    std::string folder;
    bool operator==(const FindBackups&) const = default;
};
constexpr auto json_record(json::type_t<FindBackups>) {
    return json::struct_variant<FindBackups>("Request::FindBackups", json::field("folder", &FindBackups::folder));
}

using Request = std::variant<
    Snapshot, QrzAccounts, SetQrz, ClearQrz, EqslAccounts, SetEqsl, ClearEqsl, EqslWaiting, EqslSend, EqslReceive,
    LotwAccounts, SetLotw, ClearLotw, LotwReceive, QrzWaiting, LotwSending, SetTqsl, LotwSend, QrzConfirm, QrzCompare,
    Reviews, Review, QrzSendMissing, QrzImportMissing, QrzTrashSpares, ExportQsl, QslFileName, ExportQslFolder,
    RestoreContacts, PurgeContacts, PreviewQsl, AcceptQsl, SetSyncPreferences, Wsjtx, Rig, HamlibLaunch, HamlibModels,
    HamlibFolder, SerialPorts, RigTest, RigIdentify, Rotor, ConfigureRotor, RotorOptions, RotorIdentify, RigTune,
    RotorTurn, RotorStop, RotorPark, CheckUpdate, SetUpdateCheck, Connect, Network, Init, Save, Delete, Purge,
    EmptyTrash, History, Listen, ListenP2p, Invite, Discovery, Relay, Revoke, HideDevice, UnhideDevice, Join, Remember,
    Sync, Peers, Vocabulary, ContactHistory, LogStats, ReferenceMarks, SpotMarks, OpenPairing, FindPairing,
    ClosePairing, AnswerPairing, RequestPairing, RenameLogbook, RenameDevice, Lookup, SetLookup, ClearLookup,
    MoveLookup, LinkPeer, IssueClaim, ExportClaim, ImportClaim, ConfirmMatch, SavePreset, SaveEquipmentPreset,
    ActivatePreset, DeletePreset, UpdatePreset, PrepareExport, Programs, SignProgram, PreviewProgram, InstallProgram,
    EvaluateProgram, CompletionEntries, RemoveProgram, SetProgramActive, MapRows, Catalogs, PublishedPrograms,
    AddPublishedProgram, AddPublishedCatalog, InstallCatalog, RemoveCatalog, ScanNotes, ApplyNotes, PublishExport,
    SetOperating, LogEntry, ImportAdif, MarkConfirmation, AssignActivity, TrashContacts, CallsignSurvey,
    FillFromCallsigns, ExportAdif, ContestSessions, Cabrillo, AdifFileName, Rows, Statistics, ExportRecovery,
    InspectRecovery, RestoreRecovery, Backup, SetBackupFolder, BackUpNow, CheckBackup, FindBackups>;

constexpr auto json_variants(json::type_t<Request>) {
    return json::internally_tagged<Request>(
        "Request", "command", json::unit_kind<Snapshot>("snapshot"), json::unit_kind<QrzAccounts>("qrz_accounts"),
        json::kind<SetQrz>("set_qrz"), json::kind<ClearQrz>("clear_qrz"),
        json::unit_kind<EqslAccounts>("eqsl_accounts"), json::kind<SetEqsl>("set_eqsl"),
        json::kind<ClearEqsl>("clear_eqsl"), json::unit_kind<EqslWaiting>("eqsl_waiting"),
        json::kind<EqslSend>("eqsl_send"), json::unit_kind<EqslReceive>("eqsl_receive"),
        json::unit_kind<LotwAccounts>("lotw_accounts"), json::kind<SetLotw>("set_lotw"),
        json::kind<ClearLotw>("clear_lotw"), json::kind<LotwReceive>("lotw_receive"),
        json::kind<QrzWaiting>("qrz_waiting"), json::kind<LotwSending>("lotw_sending"), json::kind<SetTqsl>("set_tqsl"),
        json::kind<LotwSend>("lotw_send"), json::kind<QrzConfirm>("qrz_confirm"),
        json::unit_kind<QrzCompare>("qrz_compare"), json::unit_kind<Reviews>("reviews"), json::kind<Review>("review"),
        json::kind<QrzSendMissing>("qrz_send_missing"), json::kind<QrzImportMissing>("qrz_import_missing"),
        json::kind<QrzTrashSpares>("qrz_trash_spares"), json::kind<ExportQsl>("export_qsl"),
        json::kind<QslFileName>("qsl_file_name"), json::kind<ExportQslFolder>("export_qsl_folder"),
        json::kind<RestoreContacts>("restore_contacts"), json::kind<PurgeContacts>("purge_contacts"),
        json::kind<PreviewQsl>("preview_qsl"), json::kind<AcceptQsl>("accept_qsl"),
        json::kind<SetSyncPreferences>("set_sync_preferences"), json::kind<Wsjtx>("wsjtx"), json::kind<Rig>("rig"),
        json::kind<HamlibLaunch>("hamlib_launch"), json::kind<HamlibModels>("hamlib_models"),
        json::kind<HamlibFolder>("hamlib_folder"), json::unit_kind<SerialPorts>("serial_ports"),
        json::kind<RigTest>("rig_test"), json::kind<RigIdentify>("rig_identify"), json::kind<Rotor>("rotor"),
        json::kind<ConfigureRotor>("configure_rotor"), json::kind<RotorOptions>("rotor_options"),
        json::kind<RotorIdentify>("rotor_identify"), json::kind<RigTune>("rig_tune"),
        json::kind<RotorTurn>("rotor_turn"), json::unit_kind<RotorStop>("rotor_stop"),
        json::unit_kind<RotorPark>("rotor_park"), json::kind<CheckUpdate>("check_update"),
        json::kind<SetUpdateCheck>("set_update_check"), json::unit_kind<Connect>("connect"),
        json::kind<Network>("network"), json::kind<Init>("init"), json::kind<Save>("save"),
        json::kind<Delete>("delete"), json::kind<Purge>("purge"), json::unit_kind<EmptyTrash>("empty_trash"),
        json::kind<History>("history"), json::kind<Listen>("listen"), json::unit_kind<ListenP2p>("listen_p2p"),
        json::kind<Invite>("invite"), json::kind<Discovery>("discovery"), json::kind<Relay>("relay"),
        json::kind<Revoke>("revoke"), json::kind<HideDevice>("hide_device"), json::kind<UnhideDevice>("unhide_device"),
        json::kind<Join>("join"), json::kind<Remember>("remember"), json::unit_kind<Sync>("sync"),
        json::unit_kind<Peers>("peers"), json::unit_kind<Vocabulary>("vocabulary"),
        json::kind<ContactHistory>("contact_history"), json::unit_kind<LogStats>("log_stats"),
        json::kind<ReferenceMarks>("reference_marks"), json::kind<SpotMarks>("spot_marks"),
        json::unit_kind<OpenPairing>("open_pairing"), json::unit_kind<FindPairing>("find_pairing"),
        json::unit_kind<ClosePairing>("close_pairing"), json::kind<AnswerPairing>("answer_pairing"),
        json::kind<RequestPairing>("request_pairing"), json::kind<RenameLogbook>("rename_logbook"),
        json::kind<RenameDevice>("rename_device"), json::kind<Lookup>("lookup"), json::kind<SetLookup>("set_lookup"),
        json::kind<ClearLookup>("clear_lookup"), json::kind<MoveLookup>("move_lookup"),
        json::kind<LinkPeer>("link_peer"), json::kind<IssueClaim>("issue_claim"),
        json::kind<ExportClaim>("export_claim"), json::kind<ImportClaim>("import_claim"),
        json::kind<ConfirmMatch>("confirm_match"), json::kind<SavePreset>("save_preset"),
        json::kind<SaveEquipmentPreset>("save_equipment_preset"), json::kind<ActivatePreset>("activate_preset"),
        json::kind<DeletePreset>("delete_preset"), json::kind<UpdatePreset>("update_preset"),
        json::kind<PrepareExport>("prepare_export"), json::unit_kind<Programs>("programs"),
        json::kind<SignProgram>("sign_program"), json::kind<PreviewProgram>("preview_program"),
        json::kind<InstallProgram>("install_program"), json::kind<EvaluateProgram>("evaluate_program"),
        json::kind<CompletionEntries>("completion_entries"), json::kind<RemoveProgram>("remove_program"),
        json::kind<SetProgramActive>("set_program_active"), json::kind<MapRows>("map_rows"),
        json::unit_kind<Catalogs>("catalogs"), json::kind<PublishedPrograms>("published_programs"),
        json::kind<AddPublishedProgram>("add_published_program"),
        json::kind<AddPublishedCatalog>("add_published_catalog"), json::kind<InstallCatalog>("install_catalog"),
        json::kind<RemoveCatalog>("remove_catalog"), json::kind<ScanNotes>("scan_notes"),
        json::kind<ApplyNotes>("apply_notes"), json::kind<PublishExport>("publish_export"),
        json::kind<SetOperating>("set_operating"), json::kind<LogEntry>("log_entry"),
        json::kind<ImportAdif>("import_adif"), json::kind<MarkConfirmation>("mark_confirmation"),
        json::kind<AssignActivity>("assign_activity"), json::kind<TrashContacts>("trash_contacts"),
        json::unit_kind<CallsignSurvey>("callsign_survey"), json::unit_kind<FillFromCallsigns>("fill_from_callsigns"),
        json::kind<ExportAdif>("export_adif"), json::unit_kind<ContestSessions>("contest_sessions"),
        json::kind<Cabrillo>("cabrillo"), json::kind<AdifFileName>("adif_file_name"), json::kind<Rows>("rows"),
        json::kind<Statistics>("statistics"), json::kind<ExportRecovery>("export_recovery"),
        json::kind<InspectRecovery>("inspect_recovery"), json::kind<RestoreRecovery>("restore_recovery"),
        json::unit_kind<Backup>("backup"), json::kind<SetBackupFolder>("set_backup_folder"),
        json::unit_kind<BackUpNow>("back_up_now"), json::kind<CheckBackup>("check_backup"),
        json::kind<FindBackups>("find_backups"));
}

inline constexpr std::size_t kKindCount = std::variant_size_v<Request>;
static_assert(kKindCount == 138);

// The number of a kind's record: kind_number<SetQrz> is 2.
namespace detail {
template <class K, std::size_t... I>
constexpr std::size_t kind_number_in(std::index_sequence<I...>) {
    std::size_t n = kKindCount;
    (void)((std::is_same_v<std::variant_alternative_t<I, Request>, K> ? (n = I, true) : false) || ...);
    return n;
}
}  // namespace detail
template <class K>
inline constexpr std::size_t kind_number = detail::kind_number_in<K>(std::make_index_sequence<kKindCount>{});

// The kind's name as `command` gives it; none past the last kind.
std::string_view kind_name(std::size_t number) noexcept;
inline std::string_view kind_name(const Request& r) noexcept { return kind_name(r.index()); }

// The ten members of a rows request that are the list filter's, as they
// came (the dispatch trims grid and day).
LogFilter filter_of(const Rows& rows);

// Reads a request that the back end composed itself (the shell's save and
// export commands): korvale::Error with the reader's message as it stands.
Request request_from_value(const json::Value& value);

// Reads the member `request` of a shell command's argument object
// (desktop_request, mobile_request); `arguments` is null when the call
// carried raw bytes. Errors: "invalid args `request` for command
// `{command}`: {message}".
Request request_from_invoke(const json::Value* arguments, std::string_view command);

}  // namespace korvale::requests
