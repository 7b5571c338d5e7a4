// The contacts: edits, the trash, a contact's history, logging from the entry
// form, the batch changes of a selection, the entry form's summaries and
// marks, the contact list with its map, and the statistics.
#include "dispatch/arms_contacts.hpp"
#include "contact_cache/contact_cache.hpp"
#include "cty/survey_json.hpp"
#include "handlers/contacts/contacts.hpp"
#include "handlers/contacts/history.hpp"
#include "handlers/contacts/log_entry.hpp"
#include "handlers/contacts/mark_requests.hpp"
#include "handlers/contacts/rows.hpp"
#include "handlers/contacts/selections.hpp"
#include "handlers/contacts/statistics.hpp"
#include "store/presets.hpp"

namespace korvale::dispatch {

using session::open_joined_store;

// The request is checked before the store is opened, so one that the check throws on never gets
// that far. save_qso then receives the record by move, and it must not be read afterwards.
void arm(Session& session, requests::Save&& request) {
    handlers::check_save_request(request);
    store::Store store = open_joined_store(session);
    handlers::save_qso(store, std::move(request));
}

void arm(Session& session, requests::Delete&& request) {
    store::Store store = open_joined_store(session);
    // Only the expected heads are moved out of the record; the id is passed as it stands. The
    // store is a local, so it is gone before run_arm takes the snapshot that answers this void
    // arm.
    handlers::delete_qso(store, request.id, std::move(request.expected_heads));
}

void arm(Session& session, requests::Purge&& request) {
    store::Store store = open_joined_store(session);
    handlers::purge_qso(store, request.id, std::move(request.expected_heads));
}

handlers::ErasedReply arm(Session& session, requests::EmptyTrash&&) {
    store::Store store = open_joined_store(session);
    // The cache lives in a session slot and is asked for with the store just opened. The result
    // stays in a local because empty_trash gets a reference into it, which has to last through the
    // call.
    const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    return handlers::empty_trash(store, *cache->contacts);
}

std::vector<store::SignedEvent> arm(Session& session, requests::History&& request) {
    store::Store store = open_joined_store(session);
    return handlers::load_qso_history(store, request.id);
}

handlers::RestoredReply arm(Session& session, requests::RestoreContacts&& request) {
    store::Store store = open_joined_store(session);
    return handlers::restore_contacts(store, request.ids);
}

handlers::ErasedReply arm(Session& session, requests::PurgeContacts&& request) {
    store::Store store = open_joined_store(session);
    return handlers::purge_contacts(store, request.ids);
}

handlers::SavedReply arm(Session& session, requests::LogEntry&& request) {
    // No store is opened here: log_entry gets the session alone.
    return handlers::log_entry(session, std::move(request));
}

handlers::SelectionOutcome arm(Session& session, requests::MarkConfirmation&& request) {
    // The mark is read before the selection is touched, so a throw while reading it leaves the
    // handler uncalled. channels is moved out and must not be used again, while date and via are
    // only passed.
    const handlers::ConfirmationMark mark =
        handlers::read_confirmation_mark(std::move(request.channels), request.date, request.via);
    return handlers::handle_mark_confirmation(session, request.selection, request.dry_run, mark);
}

handlers::SelectionOutcome arm(Session& session, requests::AssignActivity&& request) {
    // Stays empty when the request names no activity, and the handler is still called with it. The
    // inner scope matters: the store used for the lookup is closed before handle_assign_activity
    // starts with the session.
    std::optional<model::Preset> profile;
    if (request.activity) {
        store::Store store = open_joined_store(session);
        profile = store::find_work_profile(store, *request.activity);
    }
    return handlers::handle_assign_activity(session, request.selection, request.dry_run, profile);
}

handlers::SelectionOutcome arm(Session& session, requests::TrashContacts&& request) {
    return handlers::handle_trash_contacts(session, request.selection);
}

// The answer depends on neither the session nor the record, so both are unnamed and no store is
// needed.
handlers::VocabularyReply arm(Session&, requests::Vocabulary&&) { return handlers::vocabulary(); }

handlers::ContactHistoryReply arm(Session& session, requests::ContactHistory&& request) {
    // The parameter session does not hide the namespace here, since a name before :: is looked up
    // only among namespaces and types.
    store::Store store = session::open_joined_store(session);
    return handlers::contact_history(session, store, request);
}

handlers::LogStatsReply arm(Session& session, requests::LogStats&&) {
    store::Store store = session::open_joined_store(session);
    return handlers::log_stats(session, store);
}

handlers::ReferenceMarksReply arm(Session& session, requests::ReferenceMarks&& request) {
    store::Store store = session::open_joined_store(session);
    return handlers::reference_marks(session, store, request);
}

std::vector<handlers::SpotMark> arm(Session& session, requests::SpotMarks&& request) {
    store::Store store = session::open_joined_store(session);
    return handlers::spot_marks(session, store, request);
}

cty::CallsignSurvey arm(Session& session, requests::CallsignSurvey&&) {
    store::Store store = session::open_joined_store(session);
    return handlers::handle_callsign_survey(session, store);
}

cty::FillReply arm(Session& session, requests::FillFromCallsigns&&) {
    store::Store store = session::open_joined_store(session);
    // Made anew for each request and lent to the handler by reference. Being declared after the
    // store, it is destroyed before it.
    session::ProgressThrottle progress = session.progress_reporter();
    return handlers::fill_from_callsigns(session, store, progress);
}

handlers::RowsReply arm(Session& session, requests::Rows&& request) {
    store::Store store = session::open_joined_store(session);
    return handlers::handle_rows(session, store, request);
}

// Written where it is made: a large log's map has tens of thousands of
// stations, too many to hand over as a tree of small values.
json::Written<handlers::MapRowsReply> arm(Session& session, requests::MapRows&& request) {
    // The store has to outlive the return expression, where the rows are both collected and
    // wrapped. reply_value then recognises the Written type and takes its content instead of
    // calling to_value.
    store::Store store = session::open_joined_store(session);
    return json::Written<handlers::MapRowsReply>(handlers::handle_map_rows(session, store, request.filter));
}

statistics::LogStatistics arm(Session& session, requests::Statistics&& request) {
    // The handler sees only the filter, whereas the rows arm passes its whole record.
    store::Store store = session::open_joined_store(session);
    return handlers::handle_statistics(session, store, request.filter);
}

}  // namespace korvale::dispatch
