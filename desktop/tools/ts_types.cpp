// korvale-ts-types OUT: writes the TypeScript declarations of the records
// the page reads and sends, and the names of the commands it may call. The
// file is rewritten only when its text changes, so that a rebuild of the
// generator alone does not rebuild the front end.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>

#include "backup/kit.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "crypto/records.hpp"
#include "cty/survey_json.hpp"
#include "handlers/contacts/contacts.hpp"
#include "handlers/contacts/history.hpp"
#include "handlers/contacts/log_entry.hpp"
#include "handlers/contacts/rows.hpp"
#include "handlers/contacts/selections.hpp"
#include "handlers/contacts/statistics.hpp"
#include "handlers/files/export_packages.hpp"
#include "handlers/files/exports.hpp"
#include "handlers/files/import.hpp"
#include "handlers/files/path_grants.hpp"
#include "handlers/logbooks/backup.hpp"
#include "handlers/logbooks/snapshot.hpp"
#include "handlers/logbooks/update_check.hpp"
#include "handlers/services/lookup.hpp"
#include "handlers/sync/devices/invitation.hpp"
#include "handlers/sync/sync.hpp"
#include "logbooks/registry.hpp"
#include "model/change_json.hpp"
#include "model/confirmation_json.hpp"
#include "model/entry_json.hpp"
#include "model/operating_json.hpp"
#include "model/qso_json.hpp"
#include "model/view_json.hpp"
#include "requests/request_form.hpp"
#include "shell/command_args.hpp"
#include "shell/commands.hpp"
#include "spotting/spot_list.hpp"
#include "ts_declarations.hpp"

namespace korvale {
namespace {

// The root types, one line each. The records, enumerations and variants they
// refer to are declared with them.
using Roots = std::tuple<model::QsoView, model::Variant, model::Change, model::Qso, model::Reference,
                         model::Confirmation, model::ErasedEvent, model::Band, model::Operating, model::Entry,
                         crypto::Device, crypto::Grant, crypto::Revocation, crypto::RouteRecord, crypto::PublicIdentity,
                         logbooks::LogbookEntry,    // the logbooks command's list
                         logbooks::LogbookSummary,  // logbook_removal
                         handlers::PathChoice,      // the pick commands
                         spotting::SpotList>;       // heard

// The return type of a handler: the record its kind's arm answers.
template <auto F>
struct returned;
template <class R, class... A, R (*F)(A...)>
struct returned<F> {
    using type = R;
};

// What a request kind answers: the record T.
template <class K, class T>
struct Answer {};
using handlers::Snapshot;
using namespace requests;
// The kinds whose arm answers a record, and that record; a kind that changes
// something and answers nothing of its own answers the snapshot after it.
using Answers =
    std::tuple<Answer<requests::Snapshot, Snapshot>, Answer<Init, Snapshot>, Answer<RenameLogbook, Snapshot>,
               Answer<RenameDevice, Snapshot>, Answer<Save, Snapshot>, Answer<Delete, Snapshot>,
               Answer<Purge, Snapshot>, Answer<SavePreset, Snapshot>, Answer<SaveEquipmentPreset, Snapshot>,
               Answer<ActivatePreset, Snapshot>, Answer<DeletePreset, Snapshot>, Answer<UpdatePreset, Snapshot>,
               Answer<SetOperating, Snapshot>, Answer<RestoreRecovery, Snapshot>, Answer<Rows, handlers::RowsReply>,
               Answer<EmptyTrash, returned<&handlers::empty_trash>::type>,
               Answer<History, returned<&handlers::load_qso_history>::type>,
               Answer<RestoreContacts, returned<&handlers::restore_contacts>::type>,
               Answer<PurgeContacts, returned<&handlers::purge_contacts>::type>,
               Answer<LogEntry, returned<&handlers::log_entry>::type>,
               Answer<MarkConfirmation, returned<&handlers::handle_mark_confirmation>::type>,
               Answer<AssignActivity, returned<&handlers::handle_assign_activity>::type>,
               Answer<TrashContacts, returned<&handlers::handle_trash_contacts>::type>,
               Answer<CallsignSurvey, returned<&handlers::handle_callsign_survey>::type>,
               Answer<FillFromCallsigns, returned<&handlers::fill_from_callsigns>::type>,
               Answer<ImportAdif, returned<&handlers::import_adif>::type>,
               Answer<ExportAdif, returned<&handlers::export_adif>::type>,
               Answer<AdifFileName, returned<&handlers::adif_file_name>::type>,
               Answer<ContestSessions, returned<&handlers::contest_sessions>::type>,
               Answer<Cabrillo, returned<&handlers::cabrillo_log>::type>,
               Answer<PrepareExport, returned<&handlers::prepare_export>::type>,
               Answer<PublishExport, returned<&handlers::publish_export>::type>,
               Answer<Statistics, returned<&handlers::handle_statistics>::type>,
               Answer<Backup, returned<&handlers::backup_status>::type>,
               Answer<SetBackupFolder, returned<&handlers::set_backup_folder>::type>,
               Answer<BackUpNow, returned<&handlers::back_up_now>::type>,
               Answer<CheckBackup, returned<&handlers::check_backup>::type>,
               Answer<FindBackups, returned<&handlers::find_backups>::type>, Answer<ExportRecovery, backup::KitHeader>,
               Answer<InspectRecovery, backup::KitHeader>, Answer<Invite, handlers::InviteAnswer>,
               Answer<Relay, Snapshot>, Answer<Revoke, Snapshot>, Answer<HideDevice, Snapshot>,
               Answer<UnhideDevice, Snapshot>, Answer<Remember, Snapshot>, Answer<Lookup, handlers::LookupReply>,
               Answer<SetLookup, Snapshot>, Answer<ClearLookup, Snapshot>, Answer<MoveLookup, Snapshot>,
               Answer<ClearLookupAnswers, handlers::LookupAnswersCleared>,
               Answer<CheckUpdate, returned<&handlers::handle_check_update>::type>,
               Answer<requests::Sync, returned<&handlers::handle_sync>::type>>;

// The answers the page reads that are built member by member instead of
// from a table, declared here by hand: keep each in step with its handler.
struct HandBuilt {
    std::string_view kind;
    std::string_view name;
    std::string_view type;
    std::string_view reply = {};  // in terms of name; name itself when empty
};
constexpr HandBuilt kHandBuilt[] = {
    // handlers::vocabulary
    {"vocabulary", "VocabularyReply",
     "{\n"
     "  bands: { name: string; low_hz: number; high_hz: number }[];\n"
     "  modes: string[];\n"
     "  submodes: Record<string, string[]>;\n"
     "  lower_sideband_bands: string[];\n"
     "}"},
    // handlers::contact_history; `last` is the first of `contacts`
    {"contact_history", "ContactHistoryReply",
     "{\n"
     "  b4: number;\n"
     "  today: number;\n"
     "  dxcc: string | null;\n"
     "  cq_zone: string | null;\n"
     "  itu_zone: string | null;\n"
     "  count: number;\n"
     "  last: Qso | null;\n"
     "  contacts: Qso[];\n"
     "  ids: string[];\n"
     "  channels: string[][];\n"
     "  group: string;\n"
     "  slots: { band: string; group: string; ids: string[]; confirmed: number; country: number; country_confirmed: number }[];\n"
     "  country: { band: string; group: string; count: number; confirmed: number }[];\n"
     "  place: { latitude: number; longitude: number } | null;\n"
     "}"},
    // handlers::reference_marks; the page reads the programs, the gains and
    // the marks' catalogs through its own types (views/work/fields/marks.ts)
    {"reference_marks", "ReferenceMarksReply",
     "{\n"
     "  marks: { program: string; code: string; count: number; new: boolean; p2p: boolean; catalog: null }[];\n"
     "  programs: never[];\n"
     "  gain: never[];\n"
     "  new_ones: string[];\n"
     "  activation: { program: string; code: string; count: number; target: null }[];\n"
     "  in_activation: number;\n"
     "}"},
};

std::string declarations() {
    ts_types::Declarations d;
    // Tables of different modules that give their records one name.
    d.rename<model::rig::Preferences>("RigPreferences");
    d.rename<hamlib_client::rig::Status>("RigStatus");
    d.rename<model::rotor::Preferences>("RotorPreferences");
    d.rename<hamlib_client::rotor::Status>("RotorStatus");
    d.rename<wsjtx::Preferences>("WsjtxPreferences");
    d.rename<wsjtx::Status>("WsjtxStatus");
    d.rename<requests::Provider>("LookupProvider");
    d.rename<handlers::SyncOutcome>("SyncResult");
    [&]<class... T>(std::type_identity<std::tuple<T...>>) { (d.add<T>(), ...); }(std::type_identity<Roots>{});
    // A selection reads either of its two forms.
    d.spell<requests::ContactSelection>(
        "ContactSelection", "{ ids: readonly string[] } | { filter: " + d.form_of<model::LogFilter>() + " }");
    d.add_forms<requests::RequestForm>("RequestForms");
    std::vector<std::pair<std::string, std::string>> replies;
    [&]<class... K, class... T>(std::type_identity<std::tuple<Answer<K, T>...>>) {
        (replies.emplace_back(K::facts.name, d.type_of<T>()), ...);
    }(std::type_identity<Answers>{});
    for (const HandBuilt& h : kHandBuilt) {
        d.add_type(h.name, h.type);
        replies.emplace_back(h.kind, h.reply.empty() ? h.name : h.reply);
    }
    d.add_interface("Replies", replies);
    d.add_literals("CommandName", shell::granted_commands());
    std::vector<std::pair<std::string, std::string>> arguments;
    std::apply(
        [&](const auto&... a) {
            (arguments.emplace_back(a.command, d.type_of<typename std::remove_cvref_t<decltype(a)>::type>()), ...);
        },
        shell::kCommandArguments);
    d.add_interface("CommandArguments", arguments);
    return "// Written by the build (korvale-ts-types) from the back end's field tables. Do not edit.\n\n" + d.text();
}

std::string existing(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace
}  // namespace korvale

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: korvale-ts-types OUT.ts\n", stderr);
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        const std::string text = korvale::declarations();
        if (korvale::existing(out) == text) return 0;
        std::filesystem::create_directories(out.parent_path());
        korvale::files::write_atomic(out, text);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvale: korvale-ts-types: %s\n", e.what());
        return 1;
    }
}
