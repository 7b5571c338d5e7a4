#pragma once
// The reading form of a request: every kind in one variant, in kind-number
// order, with the table that names them. Only the request reader and the
// front end's declarations use it, and neither builds one: the reader builds
// each kind inside its area of a Request, the variant of the areas
// (requests/request.hpp), which is what the rest of the back end holds.
#include <variant>

#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/request.hpp"

namespace korvale::requests {

namespace detail {
template <class L>
struct form_of;
template <class... K>
struct form_of<KindList<K...>> {
    using type = std::variant<K...>;
};
}  // namespace detail

using RequestForm = typename detail::form_of<Kinds>::type;

constexpr auto json_variants(json::type_t<RequestForm>) {
    return json::internally_tagged<RequestForm>(
        "Request", "command", json::unit_kind<Snapshot>("snapshot"), json::unit_kind<QrzAccounts>("qrz_accounts"),
        json::kind<SetQrz>("set_qrz"), json::kind<ClearQrz>("clear_qrz"),
        json::unit_kind<EqslAccounts>("eqsl_accounts"), json::kind<SetEqsl>("set_eqsl"),
        json::kind<ClearEqsl>("clear_eqsl"), json::kind<EqslWaiting>("eqsl_waiting"), json::kind<EqslSend>("eqsl_send"),
        json::unit_kind<EqslReceive>("eqsl_receive"), json::unit_kind<LotwAccounts>("lotw_accounts"),
        json::kind<SetLotw>("set_lotw"), json::kind<ClearLotw>("clear_lotw"), json::kind<LotwReceive>("lotw_receive"),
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
        json::kind<FindBackups>("find_backups"), json::unit_kind<RebuildLog>("rebuild_log"),
        json::unit_kind<ClearLookupAnswers>("clear_lookup_answers"));
}

}  // namespace korvale::requests
