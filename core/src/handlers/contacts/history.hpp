#pragma once
// The entry form's small summaries: the fixed vocabulary of bands and modes,
// what the log holds for the station being typed and its country, the log
// counted by band and mode, and the country fields filled from callsigns.
#include "base/time.hpp"
#include "cty/survey.hpp"
#include "json/json.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// The bands, modes, submodes and lower-sideband bands the form offers.
json::Value vocabulary();

// The station's earlier contacts (same base callsign), duplicates on the
// typed band and mode group, today's contacts, and how the station and its
// country stand per band and mode group. "invalid callsign" for a call
// longer than 32 bytes once trimmed and upper-cased. A contest's duplicates
// are counted within the current UTC day.
json::Value contact_history(session::Session& session, store::Store& store, const requests::ContactHistory& request,
                            const Clock& clock = system_clock());

// Current contacts counted overall and on the current UTC day, per band
// (lower-cased) and per mode (upper-cased).
json::Value log_stats(session::Session& session, store::Store& store, const Clock& clock = system_clock());

// What a fill from callsigns would change; nothing is written.
cty::CallsignSurvey handle_callsign_survey(store::Store& store);

// Writes the survey's corrections as one batch, reporting progress; the
// number of contacts corrected.
cty::FillReply fill_from_callsigns(store::Store& store, session::ProgressThrottle& progress);

}  // namespace korvale::handlers
