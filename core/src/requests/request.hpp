#pragma once
// The desktop request: one record per request kind, the kinds in one table
// (json_variants below) whose position is the kind's number, 0 to 137, the
// number the dispatch, its read-only set and its mobile subset go by. The
// kinds' records live one header per area (requests/<area>.hpp); this one
// only assembles them.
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
#include <string_view>
#include <utility>
#include <variant>

#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/arguments.hpp"
#include "requests/contacts.hpp"
#include "requests/files.hpp"
#include "requests/logbooks.hpp"
#include "requests/programs.hpp"
#include "requests/services.hpp"
#include "requests/station.hpp"
#include "requests/sync.hpp"

namespace korvale::requests {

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
    InspectRecovery, RestoreRecovery, Backup, SetBackupFolder, BackUpNow, CheckBackup, FindBackups, RebuildLog>;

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
        json::kind<FindBackups>("find_backups"), json::unit_kind<RebuildLog>("rebuild_log"));
}

inline constexpr std::size_t kKindCount = std::variant_size_v<Request>;
static_assert(kKindCount == 139);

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
