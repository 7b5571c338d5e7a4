#pragma once
// The entry form's small summaries: the fixed vocabulary of bands and modes,
// what the log holds for the station being typed and its country, the log
// counted by band and mode, and the country fields filled from callsigns.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/time.hpp"
#include "cty/survey.hpp"
#include "json/json.hpp"
#include "model/view_json.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"
#include "statistics/statistics.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// The fixed vocabulary of the entry form.
struct VocabularyReply {
    std::vector<model::Band> bands;
    std::vector<std::string> modes;
    std::map<std::string, std::vector<std::string>> submodes;  // of the modes that have any
    std::vector<std::string> lower_sideband_bands;
};

// Contacts counted overall and on the current UTC day.
struct DayCount {
    std::uint64_t total = 0;
    std::uint64_t today = 0;
};
struct BandCount {
    std::string band;
    std::uint64_t total = 0;
    std::uint64_t today = 0;
};
struct LogStatsReply {
    std::uint64_t total = 0;
    std::uint64_t today = 0;
    std::vector<BandCount> bands;
    std::vector<statistics::StatisticsMode> modes;
};

constexpr auto json_record(json::type_t<VocabularyReply>) {
    using R = VocabularyReply;
    return json::record<R>("VocabularyReply", json::field("bands", &R::bands), json::field("modes", &R::modes),
                           json::field("submodes", &R::submodes),
                           json::field("lower_sideband_bands", &R::lower_sideband_bands));
}
constexpr auto json_record(json::type_t<BandCount>) {
    using R = BandCount;
    return json::record<R>("BandCount", json::field("band", &R::band), json::field("total", &R::total),
                           json::field("today", &R::today));
}
constexpr auto json_record(json::type_t<LogStatsReply>) {
    using R = LogStatsReply;
    return json::record<R>("LogStatsReply", json::field("total", &R::total), json::field("today", &R::today),
                           json::field("bands", &R::bands), json::field("modes", &R::modes));
}

// The bands, modes, submodes and lower-sideband bands the form offers.
VocabularyReply vocabulary();

// The station's earlier contacts (same base callsign), duplicates on the
// typed band and mode group, today's contacts, and how the station and its
// country stand per band and mode group. "invalid callsign" for a call
// longer than 32 bytes once trimmed and upper-cased. A contest's duplicates
// are counted within the current UTC day.
json::Value contact_history(session::Session& session, store::Store& store, const requests::ContactHistory& request,
                            const Clock& clock = system_clock());

// Current contacts counted overall and on the current UTC day, per band
// (lower-cased) and per mode (upper-cased).
LogStatsReply log_stats(session::Session& session, store::Store& store, const Clock& clock = system_clock());

// What a fill from callsigns would change; nothing is written.
cty::CallsignSurvey handle_callsign_survey(store::Store& store);

// Writes the survey's corrections as one batch, reporting progress; the
// number of contacts corrected.
cty::FillReply fill_from_callsigns(store::Store& store, session::ProgressThrottle& progress);

}  // namespace korvale::handlers

KORVALE_JSON_EXTERN_VALUE(korvale::handlers::VocabularyReply)
KORVALE_JSON_EXTERN_VALUE(korvale::handlers::LogStatsReply)
