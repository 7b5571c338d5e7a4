// The contacts: edits, the trash, a contact's history, logging from the entry
// form, the batch changes of a selection, the entry form's summaries and
// marks, the contact list with its map, and the statistics.
#include "dispatch/arms_contacts.hpp"

namespace korvale::dispatch {


using session::open_joined_store;

handlers::Snapshot arm(Session& session, requests::Save&& request) {
    handlers::check_save_request(request);
    return then_snapshot(session, [&] {
        store::Store store = open_joined_store(session);
        handlers::save_qso(store, std::move(request));
    });
}

handlers::Snapshot arm(Session& session, requests::Delete&& request) {
    return then_snapshot(session, [&] {
        store::Store store = open_joined_store(session);
        handlers::delete_qso(store, request.id, std::move(request.expected_heads));
    });
}

handlers::Snapshot arm(Session& session, requests::Purge&& request) {
    return then_snapshot(session, [&] {
        store::Store store = open_joined_store(session);
        handlers::purge_qso(store, request.id, std::move(request.expected_heads));
    });
}

handlers::ErasedReply arm(Session& session, requests::EmptyTrash&&) {
    store::Store store = open_joined_store(session);
    const auto cache = session::cached_contacts(session.contact_cache(), store);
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
    return handlers::log_entry(session, std::move(request));
}

handlers::SelectionOutcome arm(Session& session, requests::MarkConfirmation&& request) {
    const handlers::ConfirmationMark mark =
        handlers::read_confirmation_mark(std::move(request.channels), request.date, request.via);
    return handlers::handle_mark_confirmation(session, request.selection, request.dry_run, mark);
}

handlers::SelectionOutcome arm(Session& session, requests::AssignActivity&& request) {
    std::optional<model::Preset> profile;
    if (request.activity) {
        store::Store store = open_joined_store(session);
        profile = handlers::find_work_profile(store, *request.activity);
    }
    return handlers::handle_assign_activity(session, request.selection, request.dry_run, profile);
}

handlers::SelectionOutcome arm(Session& session, requests::TrashContacts&& request) {
    return handlers::handle_trash_contacts(session, request.selection);
}

using namespace requests;

handlers::VocabularyReply arm(Session&, Vocabulary&&) { return handlers::vocabulary(); }

UntypedReply arm(Session& session, ContactHistory&& request) {
    store::Store store = session::open_joined_store(session);
    return UntypedReply{handlers::contact_history(session, store, request)};
}

handlers::LogStatsReply arm(Session& session, LogStats&&) {
    store::Store store = session::open_joined_store(session);
    return handlers::log_stats(session, store);
}

UntypedReply arm(Session& session, ReferenceMarks&& request) {
    store::Store store = session::open_joined_store(session);
    return UntypedReply{handlers::reference_marks(session, store, request)};
}

UntypedReply arm(Session& session, SpotMarks&& request) {
    store::Store store = session::open_joined_store(session);
    return UntypedReply{handlers::spot_marks(session, store, request)};
}

cty::CallsignSurvey arm(Session& session, CallsignSurvey&&) {
    store::Store store = session::open_joined_store(session);
    return handlers::handle_callsign_survey(store);
}

cty::FillReply arm(Session& session, FillFromCallsigns&&) {
    store::Store store = session::open_joined_store(session);
    session::ProgressThrottle progress = session.progress_reporter();
    return handlers::fill_from_callsigns(store, progress);
}

handlers::RowsReply arm(Session& session, requests::Rows&& request) {
    store::Store store = session::open_joined_store(session);
    return handlers::handle_rows(session, store, request);
}

UntypedReply arm(Session& session, requests::MapRows&& request) {
    store::Store store = session::open_joined_store(session);
    return UntypedReply{handlers::handle_map_rows(session, store, request.filter)};
}

statistics::LogStatistics arm(Session& session, requests::Statistics&& request) {
    store::Store store = session::open_joined_store(session);
    return handlers::handle_statistics(session, store, request.filter);
}

void add_contacts_arms(ArmTable& table) {
    using namespace requests;
    table.set<requests::Save>(arm);
    table.set<requests::Delete>(arm);
    table.set<requests::Purge>(arm);
    table.set<requests::EmptyTrash>(arm);
    table.set<requests::History>(arm);
    table.set<requests::RestoreContacts>(arm);
    table.set<requests::PurgeContacts>(arm);
    table.set<requests::LogEntry>(arm);
    table.set<requests::MarkConfirmation>(arm);
    table.set<requests::AssignActivity>(arm);
    table.set<requests::TrashContacts>(arm);
    table.set<requests::Vocabulary>(arm);
    table.set<requests::ContactHistory>(arm);
    table.set<requests::LogStats>(arm);
    table.set<requests::ReferenceMarks>(arm);
    table.set<requests::SpotMarks>(arm);
    table.set<requests::CallsignSurvey>(arm);
    table.set<requests::FillFromCallsigns>(arm);
    table.set<requests::Rows>(arm);
    table.set<requests::MapRows>(arm);
    table.set<requests::Statistics>(arm);
}

}  // namespace korvale::dispatch
