/*
 * Fixes at compile time which C++ type answers each contact request. An overload is chosen by the
 * type of the record passed as an rvalue, and run_arm reads the return type from that choice. Arms
 * returning void are followed by snapshot_reply; the others hand their own reply to reply_value.
 * Changing a return type here therefore changes the JSON that is sent.
 */
#pragma once
// The arms of contacts, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "cty/survey_json.hpp"
#include "dispatch/arms.hpp"
#include "handlers/contacts/contacts.hpp"
#include "handlers/contacts/history.hpp"
#include "handlers/contacts/log_entry.hpp"
#include "handlers/contacts/mark_requests.hpp"
#include "handlers/contacts/rows.hpp"
#include "handlers/contacts/selections.hpp"
#include "handlers/contacts/statistics.hpp"

namespace korvale::dispatch {

// These void arms have no reply of their own, so a caller sees their effect through the snapshot.
void arm(Session& session, requests::Save&& request);
void arm(Session& session, requests::Delete&& request);
void arm(Session& session, requests::Purge&& request);
handlers::ErasedReply arm(Session& session, requests::EmptyTrash&&);
std::vector<store::SignedEvent> arm(Session& session, requests::History&& request);
handlers::RestoredReply arm(Session& session, requests::RestoreContacts&& request);
handlers::ErasedReply arm(Session& session, requests::PurgeContacts&& request);
handlers::SavedReply arm(Session& session, requests::LogEntry&& request);
handlers::SelectionOutcome arm(Session& session, requests::MarkConfirmation&& request);
handlers::SelectionOutcome arm(Session& session, requests::AssignActivity&& request);
handlers::SelectionOutcome arm(Session& session, requests::TrashContacts&& request);
// Takes the session only to fit the common arm signature.
handlers::VocabularyReply arm(Session&, requests::Vocabulary&&);
handlers::ContactHistoryReply arm(Session& session, requests::ContactHistory&& request);
handlers::LogStatsReply arm(Session& session, requests::LogStats&&);
handlers::ReferenceMarksReply arm(Session& session, requests::ReferenceMarks&& request);
std::vector<handlers::SpotMark> arm(Session& session, requests::SpotMarks&& request);
cty::CallsignSurvey arm(Session& session, requests::CallsignSurvey&&);
cty::FillReply arm(Session& session, requests::FillFromCallsigns&&);
handlers::RowsReply arm(Session& session, requests::Rows&& request);
// The Written wrapper makes reply_value take the branch that skips to_value.
json::Written<handlers::MapRowsReply> arm(Session& session, requests::MapRows&& request);
statistics::LogStatistics arm(Session& session, requests::Statistics&& request);

}  // namespace korvale::dispatch
