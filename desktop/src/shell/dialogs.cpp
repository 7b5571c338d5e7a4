/*
 * Carries out the file and folder commands as bodies for the worker pool. A save opens the
 * workspace, proposes a name where a file is to be named, gets a path through ask() and runs the
 * export on the same session; a pick needs no session and turns the chosen path into a grant.
 * Cancelling answers null, while a refusal or failure leaves as an exception. Requests are built
 * as JSON objects and parsed in run_value, except the recovery export, which is built directly
 * because it carries a passphrase.
 */
#include "shell/dialogs.hpp"

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/secret.hpp"
#include "base/text.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/guarded.hpp"
#include "handlers/files/path_grants.hpp"
#include "logbooks/own_data.hpp"
#include "requests/request.hpp"
#include "shell/args.hpp"
#include "shell/backend.hpp"
#include "shell/command_args.hpp"
#include "shell/commands.hpp"

namespace korvale::shell {

namespace {

using handlers::PathGrantKind;

constexpr Message kInvalidFilePath{"Nieprawidłowa ścieżka pliku.", "Invalid file path."};
constexpr Message kInvalidFolderPath{"Nieprawidłowa ścieżka katalogu.", "Invalid folder path."};
constexpr Message kInvalidPath{"Nieprawidłowa ścieżka.", "Invalid path."};
// A saving text serves twice: the command table holds it for a body that dies with something other
// than an Error, and request_path_text throws the same words for a path it cannot pass on.
constexpr Message kSavingFileInterrupted{"Zapis pliku został przerwany.", "Saving the file was interrupted."};
constexpr Message kSavingFilesInterrupted{"Zapis plików został przerwany.", "Saving the files was interrupted."};
constexpr Message kQslFilter{"Potwierdzenia korvalea", "korvale confirmations"};
constexpr Message kSavingPackageInterrupted{"Zapis paczki został przerwany.", "Saving the package was interrupted."};
constexpr Message kSavingKitInterrupted{"Zapis pakietu został przerwany.", "Saving the kit was interrupted."};
constexpr Message kChoosingFileInterrupted{"Wybór pliku został przerwany.", "Choosing the file was interrupted."};
constexpr Message kChoosingFolderInterrupted{"Wybór folderu został przerwany.", "Choosing the folder was interrupted."};
constexpr Message kRecoveryKitFilter{"Pakiet odzyskiwania korvalea", "korvale recovery kit"};
constexpr Message kNoBackupFolder{"Folder kopii jest niedostępny.", "The backup folder is not available."};

// The bodies call this ahead of taking the workspace, so a host without dialogs fails before
// anything is held. The reference stays good as long as the Services object keeps its chooser.
Chooser& chooser_of(Services& s, std::string_view command) {
    if (!s.chooser) throw Error(fmt::format("no file dialogs on this host for command `{}`", command));
    return *s.chooser;
}

// The workspace held for the whole command, and the active logbook's
// session.
struct Workspace {
    // Declared first and so destroyed last: the session reference is given up while the workspace
    // is still held.
    dispatch::ReadGuard guard;
    std::shared_ptr<session::Session> session;
};

Workspace open_workspace(Backend& b, const std::string& logbook) {
    // Taken before the session is looked up, so that active_session reads the registry under the
    // guard.
    auto guard = dispatch::read_workspace(*b.grants, *b.registry, logbook);
    return Workspace{std::move(guard), dispatch::active_session(*b.registry)};
}

// Parsing and running may both throw. The callers that must not fail over it, name_reply and
// start_default_folder, catch everything themselves.
json::Value run_value(session::Session& session, const json::Value& request) {
    return dispatch::run_request(session, requests::request_from_value(request));
}

json::Value request_object(std::string_view command, std::vector<json::Member> members) {
    // The members came by value, so the caller's own vector never gains the command member;
    // save_cabrillo depends on that when it builds two requests from one vector.
    members.insert(members.begin(), json::Member{"command", json::Value(command)});
    return json::Value::object(std::move(members));
}

// A name request's text reply; none when it cannot run or answers
// anything else, which is never reported.
std::optional<std::string> name_reply(session::Session& session, const json::Value& request) {
    // The name is only a proposal for the dialog, so a failure of any type ends as no name and the
    // caller puts in a fixed one, such as korvale.adi.
    try {
        json::Value reply = run_value(session, request);
        if (reply.is_string()) return std::move(reply.as_string());
    } catch (...) {
    }
    return std::nullopt;
}

// Keeps the order and any duplicates; no texts give an empty array, not null.
json::Value text_array(const std::vector<std::string>& texts) {
    std::vector<json::Value> items;
    items.reserve(texts.size());
    for (const auto& t : texts) items.emplace_back(t);
    return json::Value::array(std::move(items));
}

// Shows the dialog; none when the person cancelled, else the chosen path or
// `invalid` when the answer names no local path. Every save and every pick
// passes here, so that none of them reaches korvale's own data: the
// refusal comes before anything is written or read.
std::optional<std::filesystem::path> ask(Backend& b, Chooser& chooser, const ChooserRequest& request,
                                         const Message& invalid, logbooks::ChosenFor use) {
    // The pool thread waits here until the dialog is answered. The callers keep their read guard
    // across the wait, so the session a save opened before the dialog is the one its export uses
    // afterwards.
    const ChooserAnswer answer = chooser.choose(request);
    if (answer.kind == ChooserAnswer::Kind::cancelled) return std::nullopt;
    auto path = chosen_path(answer);
    // This is not a cancel: something was chosen, so the page must get an error and not the null
    // that means nothing was picked.
    if (!path) throw Error(tr(invalid));
    logbooks::refuse_own_data(b.registry->data_folder(), *path, use);
    return path;
}

// A folder that will be written into counts as a save too, which is why save_qsl_folder comes
// through here with a folder dialog.
std::optional<std::filesystem::path> ask_save(Backend& b, Chooser& chooser, const ChooserRequest& request,
                                              const Message& invalid) {
    return ask(b, chooser, request, invalid, logbooks::ChosenFor::save);
}

// The path as a request's text member. A path that is not UTF-8 would
// reach the request as another path, so the command ends instead, with its
// interrupted text.
std::string request_path_text(const std::filesystem::path& path, const Message& interrupted) {
    // A POSIX path is a string of bytes that need not be UTF-8, while the request carries JSON
    // text. The check comes after the dialog and before the export, so a path refused here has had
    // nothing written to it.
    if (!text::is_valid_utf8(path.native())) throw Error(tr(interrupted));
    return path.native();
}

ChooserRequest save_dialog(std::vector<FileFilter> filters, std::string proposed_name) {
    ChooserRequest r;
    r.action = ChooserAction::save_file;
    r.filters = std::move(filters);
    r.proposed_name = std::move(proposed_name);
    return r;
}

ChooserRequest open_dialog(ChooserAction action, std::vector<FileFilter> filters = {}) {
    ChooserRequest r;
    r.action = action;
    r.filters = std::move(filters);
    return r;
}

json::Value save_adif(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    Chooser& chooser = chooser_of(s, c.command);
    auto args = read_args<SaveAdifArgs>(c.args, c.command);
    Workspace ws = open_workspace(b, args.logbook);
    // An absent count is sent as null, not left out, so the name request has the member in both
    // cases.
    const json::Value count = args.count ? json::Value(*args.count) : json::Value(nullptr);
    const std::string name =
        name_reply(*ws.session, request_object("adif_file_name", {{"count", count}})).value_or("korvale.adi");
    auto path = ask_save(b, chooser, save_dialog({{"ADIF", {"adi"}}}, name), kInvalidFilePath);
    // Cancelled: the page gets null and no export request has run.
    if (!path) return nullptr;
    const std::string text = request_path_text(*path, kSavingFileInterrupted);
    return run_value(*ws.session, request_object("export_adif", {{"path", json::Value(text)},
                                                                 {"ids", text_array(args.ids)},
                                                                 {"filter", args.filter}}));
}

json::Value save_qsl(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    Chooser& chooser = chooser_of(s, c.command);
    auto args = read_args<SaveQslArgs>(c.args, c.command);
    Workspace ws = open_workspace(b, args.logbook);
    // Built once, so that the proposed name and the export are made from the same ids.
    const json::Value ids = text_array(args.ids);
    const std::string name =
        name_reply(*ws.session, request_object("qsl_file_name", {{"ids", ids}})).value_or("potwierdzenia.qsl");
    auto path = ask_save(b, chooser, save_dialog({{std::string(tr(kQslFilter)), {"qsl"}}}, name), kInvalidFilePath);
    if (!path) return nullptr;
    const std::string text = request_path_text(*path, kSavingFileInterrupted);
    return run_value(*ws.session, request_object("export_qsl", {{"ids", ids}, {"path", json::Value(text)}}));
}

json::Value save_qsl_folder(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    Chooser& chooser = chooser_of(s, c.command);
    auto args = read_args<SaveQslArgs>(c.args, c.command);
    Workspace ws = open_workspace(b, args.logbook);
    // No name request is needed, since the dialog picks a folder; the export receives it as
    // "directory" where the single-file save sends "path".
    auto folder = ask_save(b, chooser, open_dialog(ChooserAction::open_folder), kInvalidFolderPath);
    if (!folder) return nullptr;
    const std::string text = request_path_text(*folder, kSavingFilesInterrupted);
    return run_value(*ws.session, request_object("export_qsl_folder",
                                                 {{"ids", text_array(args.ids)}, {"directory", json::Value(text)}}));
}

json::Value save_cabrillo(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    Chooser& chooser = chooser_of(s, c.command);
    auto args = read_args<SaveCabrilloArgs>(c.args, c.command);
    Workspace ws = open_workspace(b, args.logbook);
    std::vector<json::Member> members = {
        {"contest", json::Value(args.contest)}, {"start", json::Value(args.start)}, {"options", args.options}};
    // The log built without writing it: a refusal ends the command before
    // any dialog, and its file name is the proposal.
    members.push_back({"path", json::Value(nullptr)});
    // The members are passed as a copy, because the same contest, start and options are sent again
    // below with the chosen path in place of the null.
    const json::Value built = run_value(*ws.session, request_object("cabrillo", members));
    // Points into `built`, which must therefore live until the name has been copied out. A reply
    // that is no object, or has no text under "file_name", leads to the fixed name korvale.cbr.
    const json::Value* file_name = built.is_object() ? built.find("file_name") : nullptr;
    const std::string name = file_name && file_name->is_string() ? file_name->as_string() : "korvale.cbr";
    auto path = ask_save(b, chooser, save_dialog({{"Cabrillo", {"cbr", "log", "txt"}}}, name), kInvalidFilePath);
    if (!path) return nullptr;
    // The path member was pushed last, so back() is that one; a member added after it would be
    // overwritten here instead.
    members.back().value = json::Value(request_path_text(*path, kSavingFileInterrupted));
    return run_value(*ws.session, request_object("cabrillo", std::move(members)));
}

// The proposal of the package and kit saves, from the logbook's export name.
std::string kit_proposal(session::Session& session, std::string_view suffix, std::string_view fallback) {
    // Asked without a count, unlike save_adif. A reply of log.adi with the suffix _paczka proposes
    // log_paczka; with no reply the fallback is used as it stands, without the suffix.
    return kit_file_name(name_reply(session, request_object("adif_file_name", {})), suffix, fallback);
}

json::Value save_package(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    Chooser& chooser = chooser_of(s, c.command);
    auto args = read_args<SavePackageArgs>(c.args, c.command);
    Workspace ws = open_workspace(b, args.logbook);
    // The path from this save dialog names a directory, not a file: the dialog has no filters, the
    // built-in suffix and fallback carry no file ending, and publish_export receives the path as
    // "directory".
    auto path = ask_save(b, chooser, save_dialog({}, kit_proposal(*ws.session, "_paczka", "paczka")), kInvalidPath);
    if (!path) return nullptr;
    const std::string text = request_path_text(*path, kSavingPackageInterrupted);
    // The reply is dropped and the page gets the directory instead. An export that fails throws,
    // so that answer is given only after the request has returned.
    run_value(*ws.session, request_object("publish_export",
                                          {{"preview", json::Value(args.preview)}, {"directory", json::Value(text)}}));
    return json::Value::object({{"directory", json::Value(text)}});
}

json::Value save_recovery(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    Chooser& chooser = chooser_of(s, c.command);
    auto args = read_args<SaveRecoveryArgs>(c.args, c.command);
    // The passphrase goes into the request's own buffer, which wipes
    // itself; the argument's copy is wiped here.
    requests::ExportRecovery request;
    // Done before the workspace is opened, so that args is already wiped if the logbook is
    // refused, the dialog is cancelled or the person takes long to answer it.
    request.passphrase = SecretBytes::from_text(args.passphrase);
    secure_zero(args.passphrase.data(), args.passphrase.size());
    Workspace ws = open_workspace(b, args.logbook);
    ChooserRequest dialog =
        save_dialog({{std::string(tr(kRecoveryKitFilter)), {"json"}}},
                    kit_proposal(*ws.session, "_pakiet-odzyskiwania.json", "pakiet-odzyskiwania.json"));
    // This sets only where the dialog opens. Without a usable backup folder the dialog request
    // keeps its default start folder.
    if (auto folder = start_default_folder(*ws.session)) dialog.start_folder = folder->native();
    auto path = ask_save(b, chooser, dialog, kInvalidFilePath);
    if (!path) return nullptr;
    request.path = request_path_text(*path, kSavingKitInterrupted);
    // Copied now, because the next statement moves the request away and its path with it.
    std::string text = request.path;
    json::Value header = dispatch::run_request(*ws.session, requests::Request(std::move(request)));
    return json::Value::object({{"header", std::move(header)}, {"path", json::Value(std::move(text))}});
}

// The pick commands: the chosen path is recorded for the logbook and the
// purpose, and the page gets its text and token.
json::Value pick(const Call& c, Services& s, const std::string& logbook, PathGrantKind kind, ChooserRequest dialog,
                 const Message& invalid) {
    Backend& b = backend_of(s, c.command);
    Chooser& chooser = chooser_of(s, c.command);
    // The guard alone is enough, as no request runs on the session. It is held through the dialog
    // until grant_path has returned.
    const auto guard = dispatch::read_workspace(*b.grants, *b.registry, logbook);
    auto path = ask(b, chooser, dialog, invalid, logbooks::ChosenFor::pick);
    if (!path) return nullptr;
    return json::to_value(handlers::grant_path(*b.grants, logbook, kind, std::move(*path)));
}

json::Value pick_adif(const Call& c, Services& s) {
    auto args = read_args<LogbookArgs>(c.args, c.command);
    // Filters match names as written, so both cases are listed.
    FileFilter filter{"ADIF / Cabrillo", {"adi", "adif", "cbr", "log", "ADI", "ADIF", "CBR", "LOG"}};
    return pick(c, s, args.logbook, PathGrantKind::adif, open_dialog(ChooserAction::open_file, {std::move(filter)}),
                kInvalidFilePath);
}

json::Value pick_tqsl(const Call& c, Services& s) {
    auto args = read_args<PickTqslArgs>(c.args, c.command);
    // Both choices show the same unfiltered file dialog; only the recorded kind differs, hamlib
    // when the flag is set and tqsl otherwise.
    return pick(c, s, args.logbook, args.hamlib ? PathGrantKind::hamlib : PathGrantKind::tqsl,
                open_dialog(ChooserAction::open_file), kInvalidFilePath);
}

json::Value pick_recovery(const Call& c, Services& s) {
    auto args = read_args<LogbookArgs>(c.args, c.command);
    return pick(c, s, args.logbook, PathGrantKind::recovery,
                open_dialog(ChooserAction::open_file, {{std::string(tr(kRecoveryKitFilter)), {"json"}}}),
                kInvalidFilePath);
}

json::Value pick_backup_folder(const Call& c, Services& s) {
    auto args = read_args<PickBackupFolderArgs>(c.args, c.command);
    // The flag changes only the purpose of the grant: backup_search when restoring, backup_folder
    // otherwise. A token's kind therefore tells the two uses of a picked folder apart.
    return pick(c, s, args.logbook, args.restore ? PathGrantKind::backup_search : PathGrantKind::backup_folder,
                open_dialog(ChooserAction::open_folder), kInvalidFolderPath);
}

json::Value show_backup_folder(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    auto args = read_args<LogbookArgs>(c.args, c.command);
    std::optional<std::filesystem::path> folder;
    {
        // The inner block ends the read hold before the system is asked to open the folder, so
        // launching does not keep the workspace. The path is a copy of its own and outlives the
        // session reference.
        Workspace ws = open_workspace(b, args.logbook);
        folder = start_default_folder(*ws.session);
    }
    if (!folder) throw Error(tr(kNoBackupFolder));
    open_folder_with_system(s.launcher, *folder);
    return nullptr;
}

}  // namespace

std::optional<std::filesystem::path> start_default_folder(session::Session& session) {
    try {
        const json::Value status = run_value(session, request_object("backup", {}));
        const json::Value* folder = status.is_object() ? status.find("folder") : nullptr;
        if (!folder || !folder->is_string()) return std::nullopt;
        std::filesystem::path path(folder->as_string());
        // The error_code form returns false for a failed check instead of throwing, so a folder
        // that was deleted or cannot be reached gives none.
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) return path;
    } catch (...) {
    }
    return std::nullopt;
}

std::string kit_file_name(const std::optional<std::string>& adif_name, std::string_view suffix,
                          std::string_view fallback) {
    // Only a missing name takes the fallback; an empty one yields the suffix alone. With the
    // suffix _paczka, log.adi.adi becomes log_paczka, while log.ADI keeps its ending and becomes
    // log.ADI_paczka.
    if (!adif_name) return std::string(fallback);
    std::string_view stem = *adif_name;
    while (stem.ends_with(".adi")) stem.remove_suffix(4);
    return std::string(stem) + std::string(suffix);
}

void add_dialog_commands(CommandTable& table) {
    // The dialog commands are tasks because their bodies wait for a person; run at once, they
    // would hold the host's main thread for that whole time.
    table.add({"save_adif", Runs::task, save_adif, kSavingFileInterrupted});
    table.add({"save_cabrillo", Runs::task, save_cabrillo, kSavingFileInterrupted});
    table.add({"save_qsl", Runs::task, save_qsl, kSavingFileInterrupted});
    table.add({"save_qsl_folder", Runs::task, save_qsl_folder, kSavingFilesInterrupted});
    table.add({"save_package", Runs::task, save_package, kSavingPackageInterrupted});
    table.add({"save_recovery", Runs::task, save_recovery, kSavingKitInterrupted});
    table.add({"pick_adif", Runs::task, pick_adif, kChoosingFileInterrupted});
    table.add({"pick_tqsl", Runs::task, pick_tqsl, kChoosingFileInterrupted});
    table.add({"pick_recovery", Runs::task, pick_recovery, kChoosingFileInterrupted});
    table.add({"pick_backup_folder", Runs::task, pick_backup_folder, kChoosingFolderInterrupted});
    table.add({"show_backup_folder", Runs::task, show_backup_folder, std::nullopt});
}

}  // namespace korvale::shell
