/*
 * Answers questions about the log's history and marks, and fills contacts in from their callsigns,
 * as JSON values. Apart from the vocabulary, an arm opens a joined store of its own, passes it to
 * its handler and closes it on return, so no handle outlives its request. add_history_arms enters
 * the arms in the table by request type.
 */
#include "cty/survey_json.hpp"
#include "dispatch/arms.hpp"
#include "handlers/history.hpp"
#include "handlers/mark_requests.hpp"

namespace korvale::dispatch {

namespace {

using namespace requests;

// The answer depends on neither the session nor the request; both parameters are there to share
// the shape of the other arms.
json::Value vocabulary_arm(Session&, Vocabulary&&) { return handlers::vocabulary(); }

json::Value contact_history_arm(Session& session, ContactHistory&& request) {
    store::Store store = handlers::open_joined_store(session);
    return handlers::contact_history(session, store, request);
}

json::Value log_stats_arm(Session& session, LogStats&&) {
    store::Store store = handlers::open_joined_store(session);
    return handlers::log_stats(session, store);
}

json::Value reference_marks_arm(Session& session, ReferenceMarks&& request) {
    store::Store store = handlers::open_joined_store(session);
    return handlers::reference_marks(session, store, request);
}

json::Value spot_marks_arm(Session& session, SpotMarks&& request) {
    store::Store store = handlers::open_joined_store(session);
    return handlers::spot_marks(session, store, request);
}

json::Value callsign_survey_arm(Session& session, CallsignSurvey&&) {
    store::Store store = handlers::open_joined_store(session);
    // This handler answers a record, so it is turned into a JSON value while the store is still
    // open.
    return json::to_value(handlers::handle_callsign_survey(store));
}

json::Value fill_from_callsigns_arm(Session& session, FillFromCallsigns&&) {
    store::Store store = handlers::open_joined_store(session);
    // The reporter is a named local so that it lasts for the whole fill; it is destroyed before
    // the store.
    handlers::ProgressThrottle progress = session.progress_reporter();
    return json::to_value(handlers::fill_from_callsigns(store, progress));
}

}  // namespace

// The arms are local to this source file, so other code reaches one only if it is entered here.
void add_history_arms(ArmTable& table) {
    table.set<Vocabulary, &vocabulary_arm>();
    table.set<ContactHistory, &contact_history_arm>();
    table.set<LogStats, &log_stats_arm>();
    table.set<ReferenceMarks, &reference_marks_arm>();
    table.set<SpotMarks, &spot_marks_arm>();
    table.set<CallsignSurvey, &callsign_survey_arm>();
    table.set<FillFromCallsigns, &fill_from_callsigns_arm>();
}

}  // namespace korvale::dispatch
