/*
 * Stands between the shell's commands and run_request, and decides whether a request may run and
 * in what form. A command first takes the workspace guard, which locks and then compares the
 * view's logbook with the active one, and holds it while it works. On desktop, path fields are
 * then refused or exchanged before the request runs, and a backup search has tokens added to its
 * reply. On mobile, kinds that are not admitted are refused, and two sync kinds are followed by a
 * check that may close the endpoint.
 */
#include "dispatch/guarded.hpp"

#include <array>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "dispatch/dispatch.hpp"
#include "session_network/p2p.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::dispatch {

namespace {

using namespace requests;
using handlers::PathGrantKind;

constexpr Message kLogbookChanged{"dziennik zmienił się; otwórz widok ponownie", "logbook changed; reopen this view"};
constexpr Message kSaveNeedsDialog{"Zapis pliku wymaga systemowego okna wyboru.",
                                   "Saving a file requires the system dialog."};
constexpr std::string_view kUnavailableOnMobile = "command is unavailable on mobile";

// Exchanges the tokens of the kinds that read a chosen file; throws the
// refusal of the kinds that write one.
void apply_path_rules(handlers::PathGrants& grants, std::string_view logbook, Request& request) {
    // The field goes over by reference, so the path can take the token's place inside the request
    // before it is run.
    auto check = [&](PathGrantKind kind, std::string& field) {
        handlers::check_path_grant(grants, logbook, kind, field);
    };
    requests::visit(
        [&]<class K>(K& r) {
            if constexpr (std::is_same_v<K, ExportQsl> || std::is_same_v<K, ExportQslFolder> ||
                          std::is_same_v<K, PublishExport> || std::is_same_v<K, ExportAdif> ||
                          std::is_same_v<K, ExportRecovery>) {
                throw Error(tr(kSaveNeedsDialog));
            } else if constexpr (std::is_same_v<K, requests::Cabrillo>) {
                // Without a path this request passes; with one it is refused like the exports
                // above.
                if (r.path) throw Error(tr(kSaveNeedsDialog));
            } else if constexpr (std::is_same_v<K, SetTqsl>) {
                // An empty path names no chosen file, so there is no token to exchange.
                if (!r.path.empty()) check(PathGrantKind::tqsl, r.path);
            } else if constexpr (std::is_same_v<K, HamlibFolder>) {
                if (r.program) check(PathGrantKind::hamlib, *r.program);
            } else if constexpr (std::is_same_v<K, ImportAdif>) {
                check(PathGrantKind::adif, r.path);
            } else if constexpr (std::is_same_v<K, InspectRecovery>) {
                check(PathGrantKind::recovery, r.path);
            } else if constexpr (std::is_same_v<K, RestoreRecovery>) {
                check(PathGrantKind::recovery, r.path);
                // This is the kind of grant that grant_found_backups hands out, so a token from a
                // backup search is accepted here. It is checked after the recovery path, and a
                // refusal of either stops the request.
                if (r.backup) check(PathGrantKind::backup_file, *r.backup);
            } else if constexpr (std::is_same_v<K, SetBackupFolder>) {
                if (r.folder) check(PathGrantKind::backup_folder, *r.folder);
            } else if constexpr (std::is_same_v<K, FindBackups>) {
                check(PathGrantKind::backup_search, r.folder);
            }
        },
        request);
}

// Each listed backup file gets a token of its own, so the page can restore
// from it without a path.
void grant_found_backups(handlers::PathGrants& grants, std::string_view logbook, json::Value& reply) {
    if (!reply.is_array()) return;
    for (json::Value& element : reply.items()) {
        if (!element.is_object()) continue;
        const json::Value* file = element.find("file");
        if (file == nullptr || !file->is_string()) continue;
        // An entry without a string under "file" was skipped above and gets no token. The others
        // keep their fields and gain "selection".
        auto choice = handlers::grant_path(grants, logbook, PathGrantKind::backup_file, file->as_string());
        element.set("selection", json::Value(std::move(choice.selection)));
    }
}

// A mobile device that switched automatic sync off keeps no peer-to-peer
// endpoint open. Nothing here fails the request: a store or setting that
// cannot be read leaves the endpoint as it is.
void close_endpoint_unless_syncing(session::Session& session) {
    // Starts as true so that a store without saved preferences keeps its endpoint.
    bool enabled = true;
    try {
        store::Store store = session::open_joined_store(session);
        const auto stored = store::load_json_by_id(store.connection, store::Table::meta,
                                                   store::meta_key::sync_preferences, sync_preferences_from_text);
        if (stored) enabled = stored->enabled;
    } catch (...) {
        return;
    }
    if (enabled) return;
    try {
        session_network::close_session_endpoint(session);
    } catch (...) {
    }
}

}  // namespace

void check_view_logbook(logbooks::LogbookRegistry& registry, std::string_view logbook) {
    if (registry.active_logbook_id() != logbook) throw Error(tr(kLogbookChanged));
}

ReadGuard read_workspace(handlers::PathGrants& grants, logbooks::LogbookRegistry& registry, std::string_view logbook) {
    // The lock comes before the check. The other way round, the active logbook could change
    // between the two, and the command would run against a logbook its view does not show. If the
    // check throws, the guard unlocks on the way out.
    ReadGuard guard(grants.workspace);
    check_view_logbook(registry, logbook);
    return guard;
}

WriteGuard write_workspace(handlers::PathGrants& grants, logbooks::LogbookRegistry& registry,
                           std::string_view logbook) {
    WriteGuard guard(grants.workspace);
    check_view_logbook(registry, logbook);
    // Comes after the check, so a command from an outdated view is refused without costing the
    // current view its tokens.
    handlers::clear_path_grants(grants);
    return guard;
}

std::shared_ptr<session::Session> active_session(logbooks::LogbookRegistry& registry) {
    return session::as_session(registry.active_logbook());
}

json::Value guarded_desktop_request(handlers::PathGrants& grants, session::Session& session, std::string_view logbook,
                                    Request request) {
    apply_path_rules(grants, logbook, request);
    // Noted before the request is moved away, since it cannot be asked for its kind afterwards.
    const bool find_backups = holds<FindBackups>(request);
    json::Value reply = run_request(session, std::move(request));
    if (find_backups) grant_found_backups(grants, logbook, reply);
    return reply;
}

bool admitted_on_mobile(const Request& request) noexcept {
    return kKindFacts[number_of(request)].field == FieldDevice::may_send;
}

json::Value mobile_request_gate(session::Session& session, Request request) {
    if (!admitted_on_mobile(request)) throw Error(std::string(kUnavailableOnMobile));
    const bool sync_check = holds<SetSyncPreferences>(request) || holds<requests::Sync>(request);
    if (!sync_check) return run_request(session, std::move(request));
    std::optional<Error> failure;
    json::Value reply;
    try {
        reply = run_request(session, std::move(request));
    } catch (...) {
        // The error is held back so that the endpoint check also runs after a failed request; it
        // is thrown again below.
        failure = current_error();
    }
    // Reads the preferences as they stand after the request: one that stored enabled as false
    // closes the endpoint in the same call. The check swallows its own errors, so it cannot
    // replace the request's reply or failure.
    close_endpoint_unless_syncing(session);
    if (failure) throw *failure;
    return reply;
}

}  // namespace korvale::dispatch
