#pragma once
// The entry form's small summaries: the fixed vocabulary of bands and modes,
// what the log holds for the station being typed and its country, the log
// counted by band and mode, and the country fields filled from callsigns.
#include <cstdint>
#include <map>
#include <optional>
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

// A band and mode group (band lower-cased) the station was worked on: its
// contacts there, newest first, how many of them are confirmed, and the
// same two counts of its country.
struct HistorySlot {
    std::string band;
    std::string group;
    json::Written<std::vector<Uuid>> ids;
    std::uint64_t confirmed = 0;
    std::uint64_t country = 0;
    std::uint64_t country_confirmed = 0;
};
struct HistoryCountrySlot {
    std::string band;
    std::string group;
    std::uint64_t count = 0;
    std::uint64_t confirmed = 0;
};
// Degrees, north and east positive.
struct CountryPlace {
    double latitude = 0;
    double longitude = 0;
};
// The country's members are null for a call of no known prefix.
struct ContactHistoryReply {
    std::uint64_t b4 = 0;
    std::uint64_t today = 0;
    std::optional<std::string> dxcc;
    std::optional<std::string> cq_zone;
    std::optional<std::string> itu_zone;
    std::uint64_t count = 0;
    std::optional<json::Written<model::Qso>> last;  // the first of contacts
    json::Written<std::vector<model::Qso>> contacts;
    json::Written<std::vector<Uuid>> ids;                           // of contacts
    json::Written<std::vector<std::vector<std::string>>> channels;  // each contact's, in channel order
    std::string group;                                              // the typed mode's
    std::vector<HistorySlot> slots;
    std::vector<HistoryCountrySlot> country;
    std::optional<CountryPlace> place;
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

constexpr auto json_record(json::type_t<HistorySlot>) {
    using R = HistorySlot;
    return json::record<R>("HistorySlot", json::field("band", &R::band), json::field("group", &R::group),
                           json::field("ids", &R::ids), json::field("confirmed", &R::confirmed),
                           json::field("country", &R::country),
                           json::field("country_confirmed", &R::country_confirmed));
}
constexpr auto json_record(json::type_t<HistoryCountrySlot>) {
    using R = HistoryCountrySlot;
    return json::record<R>("HistoryCountrySlot", json::field("band", &R::band), json::field("group", &R::group),
                           json::field("count", &R::count), json::field("confirmed", &R::confirmed));
}
constexpr auto json_record(json::type_t<CountryPlace>) {
    using R = CountryPlace;
    return json::record<R>("CountryPlace", json::field("latitude", &R::latitude),
                           json::field("longitude", &R::longitude));
}
constexpr auto json_record(json::type_t<ContactHistoryReply>) {
    using R = ContactHistoryReply;
    return json::record<R>(
        "ContactHistoryReply", json::field("b4", &R::b4), json::field("today", &R::today),
        json::field("dxcc", &R::dxcc), json::field("cq_zone", &R::cq_zone), json::field("itu_zone", &R::itu_zone),
        json::field("count", &R::count), json::field("last", &R::last), json::field("contacts", &R::contacts),
        json::field("ids", &R::ids), json::field("channels", &R::channels), json::field("group", &R::group),
        json::field("slots", &R::slots), json::field("country", &R::country), json::field("place", &R::place));
}

// The bands, modes, submodes and lower-sideband bands the form offers.
VocabularyReply vocabulary();

// The station's earlier contacts (same base callsign), duplicates on the
// typed band and mode group, today's contacts, and how the station and its
// country stand per band and mode group. "invalid callsign" for a call
// longer than 32 bytes once trimmed and upper-cased. A contest's duplicates
// are counted within the current UTC day.
ContactHistoryReply contact_history(session::Session& session, store::Store& store,
                                    const requests::ContactHistory& request, const Clock& clock = system_clock());

// Current contacts counted overall and on the current UTC day, per band
// (lower-cased) and per mode (upper-cased).
LogStatsReply log_stats(session::Session& session, store::Store& store, const Clock& clock = system_clock());

// What a fill from callsigns would change, surveyed over the session's
// record of the log; nothing is written.
cty::CallsignSurvey handle_callsign_survey(session::Session& session, store::Store& store);

// Writes the survey's corrections as one batch, in id order, reporting
// progress; the number of contacts corrected. The record is brought up to
// date through `store` first, and the batch refuses a contact changed since.
cty::FillReply fill_from_callsigns(session::Session& session, store::Store& store, session::ProgressThrottle& progress);

}  // namespace korvale::handlers

KORVALE_JSON_EXTERN_VALUE(korvale::handlers::VocabularyReply)
KORVALE_JSON_EXTERN_VALUE(korvale::handlers::LogStatsReply)
KORVALE_JSON_EXTERN_VALUE(korvale::handlers::ContactHistoryReply)
