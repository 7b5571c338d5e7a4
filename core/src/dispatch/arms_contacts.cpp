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
#include "handlers/files/import.hpp"
#include "handlers/station/presets.hpp"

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

handlers::VocabularyReply arm(Session&, requests::Vocabulary&&) { return handlers::vocabulary(); }

handlers::ContactHistoryReply arm(Session& session, requests::ContactHistory&& request) {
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
    store::Store store = session::open_joined_store(session);
    return json::Written<handlers::MapRowsReply>(handlers::handle_map_rows(session, store, request.filter));
}

statistics::LogStatistics arm(Session& session, requests::Statistics&& request) {
    store::Store store = session::open_joined_store(session);
    return handlers::handle_statistics(session, store, request.filter);
}

namespace {

constexpr ArmTable contacts_arms() {
    ArmTable table;
    using namespace requests;
    table.set<Save, arm_of<Save>(arm)>();
    table.set<Delete, arm_of<Delete>(arm)>();
    table.set<Purge, arm_of<Purge>(arm)>();
    table.set<EmptyTrash, arm_of<EmptyTrash>(arm)>();
    table.set<History, arm_of<History>(arm)>();
    table.set<RestoreContacts, arm_of<RestoreContacts>(arm)>();
    table.set<PurgeContacts, arm_of<PurgeContacts>(arm)>();
    table.set<LogEntry, arm_of<LogEntry>(arm)>();
    table.set<MarkConfirmation, arm_of<MarkConfirmation>(arm)>();
    table.set<AssignActivity, arm_of<AssignActivity>(arm)>();
    table.set<TrashContacts, arm_of<TrashContacts>(arm)>();
    table.set<Vocabulary, arm_of<Vocabulary>(arm)>();
    table.set<ContactHistory, arm_of<ContactHistory>(arm)>();
    table.set<LogStats, arm_of<LogStats>(arm)>();
    table.set<ReferenceMarks, arm_of<ReferenceMarks>(arm)>();
    table.set<SpotMarks, arm_of<SpotMarks>(arm)>();
    table.set<CallsignSurvey, arm_of<CallsignSurvey>(arm)>();
    table.set<FillFromCallsigns, arm_of<FillFromCallsigns>(arm)>();
    table.set<requests::Rows, arm_of<requests::Rows>(arm)>();
    table.set<requests::MapRows, arm_of<requests::MapRows>(arm)>();
    table.set<requests::Statistics, arm_of<requests::Statistics>(arm)>();
    return table;
}

}  // namespace

static_assert(contacts_arms().fills(requests::Area::contacts), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::contacts>(ArmTable& table) {
    table.add(contacts_arms());
}

}  // namespace korvale::dispatch
