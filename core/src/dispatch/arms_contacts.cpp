// The contacts: edits, the trash, a contact's history, logging from the entry
// form, the batch changes of a selection, the entry form's summaries and
// marks, the contact list with its map, and the statistics.
#include "contact_cache/contact_cache.hpp"
#include "cty/survey_json.hpp"
#include "dispatch/arms.hpp"
#include "handlers/contacts/contacts.hpp"
#include "handlers/contacts/history.hpp"
#include "handlers/contacts/log_entry.hpp"
#include "handlers/contacts/mark_requests.hpp"
#include "handlers/contacts/rows.hpp"
#include "handlers/contacts/selections.hpp"
#include "handlers/contacts/statistics.hpp"
#include "handlers/files/import.hpp"

namespace korvale::dispatch {

namespace {

using session::open_joined_store;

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
    const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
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

using namespace requests;

json::Value vocabulary_arm(Session&, Vocabulary&&) { return handlers::vocabulary(); }

json::Value contact_history_arm(Session& session, ContactHistory&& request) {
    store::Store store = session::open_joined_store(session);
    return handlers::contact_history(session, store, request);
}

json::Value log_stats_arm(Session& session, LogStats&&) {
    store::Store store = session::open_joined_store(session);
    return handlers::log_stats(session, store);
}

json::Value reference_marks_arm(Session& session, ReferenceMarks&& request) {
    store::Store store = session::open_joined_store(session);
    return handlers::reference_marks(session, store, request);
}

json::Value spot_marks_arm(Session& session, SpotMarks&& request) {
    store::Store store = session::open_joined_store(session);
    return handlers::spot_marks(session, store, request);
}

json::Value callsign_survey_arm(Session& session, CallsignSurvey&&) {
    store::Store store = session::open_joined_store(session);
    return json::to_value(handlers::handle_callsign_survey(store));
}

json::Value fill_from_callsigns_arm(Session& session, FillFromCallsigns&&) {
    store::Store store = session::open_joined_store(session);
    session::ProgressThrottle progress = session.progress_reporter();
    return json::to_value(handlers::fill_from_callsigns(store, progress));
}

json::Value rows_arm(Session& session, requests::Rows&& request) {
    store::Store store = session::open_joined_store(session);
    return json::to_value(handlers::handle_rows(session, store, request));
}

json::Value map_rows_arm(Session& session, requests::MapRows&& request) {
    store::Store store = session::open_joined_store(session);
    return handlers::handle_map_rows(session, store, request.filter);
}

json::Value statistics_arm(Session& session, requests::Statistics&& request) {
    store::Store store = session::open_joined_store(session);
    return json::to_value(handlers::handle_statistics(session, store, request.filter));
}

constexpr ArmTable contacts_arms() {
    ArmTable table;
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
    table.set<Vocabulary, &vocabulary_arm>();
    table.set<ContactHistory, &contact_history_arm>();
    table.set<LogStats, &log_stats_arm>();
    table.set<ReferenceMarks, &reference_marks_arm>();
    table.set<SpotMarks, &spot_marks_arm>();
    table.set<CallsignSurvey, &callsign_survey_arm>();
    table.set<FillFromCallsigns, &fill_from_callsigns_arm>();
    table.set<requests::Rows, &rows_arm>();
    table.set<requests::MapRows, &map_rows_arm>();
    table.set<requests::Statistics, &statistics_arm>();
    return table;
}

}  // namespace

static_assert(contacts_arms().fills(requests::Area::contacts), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::contacts>(ArmTable& table) {
    table.add(contacts_arms());
}

}  // namespace korvale::dispatch
