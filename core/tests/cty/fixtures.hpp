#pragma once
#include <map>
#include <string>
#include <utility>

#include "model/qso.hpp"

namespace korvale::cty::testing {

using Fields = std::map<std::string, std::string>;

// A contact with the callsign and extra fields given; the rest is fixed.
inline model::Qso contact(std::string call, Fields fields = {}) {
    model::Qso q;
    q.station_callsign = "SP5ABC";
    q.call = std::move(call);
    q.operator_ = "SP5ABC";
    q.start_utc = "2024-05-01T10:00:00Z";
    q.band = "20m";
    q.mode = "CW";
    q.comment = "as logged";
    q.fields = std::move(fields);
    return q;
}

// What the fill writes for a Polish callsign with no country fields.
inline const Fields kPolandFields{
    {"CONT", "EU"}, {"COUNTRY", "POLAND"}, {"CQZ", "15"}, {"DXCC", "269"}, {"ITUZ", "28"}};

}  // namespace korvale::cty::testing
