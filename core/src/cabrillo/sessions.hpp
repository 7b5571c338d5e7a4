#pragma once
// Contest sessions: runs of contacts with one contest identifier and no more
// than a day between one contact and the next, each with suggestions for
// the Cabrillo header. Computed anew from the current contacts every time.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cabrillo/country.hpp"
#include "model/qso.hpp"

namespace korvale::cabrillo {

// Header categories drawn from a session's contacts; empty: no suggestion.
struct Suggested {
    std::string category_operator;
    std::string category_band;
    std::string category_mode;
    std::string category_power;
    std::string location;
    bool operator==(const Suggested&) const = default;
};

struct ContestSession {
    std::string contest;  // trimmed, ASCII upper case
    std::string start;    // start_utc of the first contact
    std::string end;      // start_utc of the last contact
    std::uint64_t count = 0;
    std::string station;  // station_callsign of the first contact
    Suggested suggested;
    // The session's contacts in session order; not part of the reply.
    std::vector<model::Qso> contacts;
};

// The extra field CONTEST_ID, trimmed and ASCII upper-cased; none when absent
// or blank.
std::optional<std::string> qso_contest_id(const model::Qso& qso);

// The sessions of the current contacts, newest start first.
std::vector<ContestSession> handle_contest_sessions(std::span<const model::Qso> contacts, const CountryOf& country_of);

Suggested suggest_cabrillo_header(std::span<const model::Qso> contacts, const CountryOf& country_of);

// The contacts of the session named by contest (trimmed, any ASCII case) and
// its start (exact), in the order of their start times; none when no
// session matches.
std::vector<model::Qso> handle_cabrillo(std::span<const model::Qso> current, std::string_view contest,
                                        std::string_view start);

}  // namespace korvale::cabrillo
