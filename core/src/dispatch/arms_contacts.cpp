// Contact edits, the trash, a contact's history, logging from the entry form
// and the batch changes of a selection.
#include "dispatch/arms.hpp"
#include "handlers/contacts.hpp"
#include "handlers/log_entry.hpp"
#include "handlers/import.hpp"
#include "handlers/selections.hpp"

namespace korvale::dispatch {
namespace {

using handlers::open_joined_store;

json::Value save(Session& session, requests::Save&& request) {
    handlers::check_save_request(request);
    return then_snapshot(session, [&] {
        store::Store store = open_joined_store(session);
        handlers::save_qso(store, std::move(request));
    });
}

json::Value delete_(Session& session, requests::Delete&& request) {
    return then_snapshot(session, [&] {
        store::Store store = open_joined_store(session);
        handlers::delete_qso(store, request.id, std::move(request.expected_heads));
    });
}

json::Value purge(Session& session, requests::Purge&& request) {
    return then_snapshot(session, [&] {
        store::Store store = open_joined_store(session);
        handlers::purge_qso(store, request.id, std::move(request.expected_heads));
    });
}

json::Value empty_trash(Session& session, requests::EmptyTrash&&) {
    store::Store store = open_joined_store(session);
    const auto cache = handlers::cached_contacts(session, store);
    return json::to_value(handlers::empty_trash(store, *cache->contacts));
}

json::Value history(Session& session, requests::History&& request) {
    store::Store store = open_joined_store(session);
    return json::to_value(handlers::load_qso_history(store, request.id));
}

json::Value restore_contacts(Session& session, requests::RestoreContacts&& request) {
    store::Store store = open_joined_store(session);
    return json::to_value(handlers::restore_contacts(store, request.ids));
}

json::Value purge_contacts(Session& session, requests::PurgeContacts&& request) {
    store::Store store = open_joined_store(session);
    return json::to_value(handlers::purge_contacts(store, request.ids));
}

json::Value log_entry(Session& session, requests::LogEntry&& request) {
    return json::to_value(handlers::log_entry(session, std::move(request)));
}

json::Value mark_confirmation(Session& session, requests::MarkConfirmation&& request) {
    const handlers::ConfirmationMark mark =
        handlers::read_confirmation_mark(std::move(request.channels), request.date, request.via);
    return json::to_value(handlers::handle_mark_confirmation(session, request.selection, request.dry_run, mark));
}

json::Value assign_activity(Session& session, requests::AssignActivity&& request) {
    std::optional<model::Preset> profile;
    if (request.activity) {
        store::Store store = open_joined_store(session);
        profile = handlers::find_work_profile(store, *request.activity);
    }
    return json::to_value(handlers::handle_assign_activity(session, request.selection, request.dry_run, profile));
}

json::Value trash_contacts(Session& session, requests::TrashContacts&& request) {
    return json::to_value(handlers::handle_trash_contacts(session, request.selection));
}

}  // namespace

void add_contact_arms(ArmTable& table) {
    using namespace requests;
    table.set<Save, &save>();
    table.set<Delete, &delete_>();
    table.set<Purge, &purge>();
    table.set<EmptyTrash, &empty_trash>();
    table.set<History, &history>();
    table.set<RestoreContacts, &restore_contacts>();
    table.set<PurgeContacts, &purge_contacts>();
    table.set<LogEntry, &log_entry>();
    table.set<MarkConfirmation, &mark_confirmation>();
    table.set<AssignActivity, &assign_activity>();
    table.set<TrashContacts, &trash_contacts>();
}

}  // namespace korvale::dispatch
