#pragma once
// The station locations that TQSL knows, read from its station_data file
// by plain text cuts: the file is TQSL's, and only the element names and
// the CALL child are relied on.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace korvale::lotw {

struct StationLocation {
    std::string name;  // as TQSL shows it
    std::string call;  // the certificate's callsign, upper case, possibly empty
    bool operator==(const StationLocation&) const = default;
};
constexpr auto json_record(json::type_t<StationLocation>) {
    return json::record<StationLocation>("StationLocation", json::field("name", &StationLocation::name),
                                         json::field("call", &StationLocation::call));
}

// The five predefined entities, &amp; last; nothing else is decoded.
std::string xml_unescape(std::string_view text);

// The locations of a station_data text, in file order: each <StationData
// element with a non-empty name attribute and a <CALL> child.
std::vector<StationLocation> parse_tqsl_station_data(std::string_view text);

// TQSL's folder: TQSLDIR when set and not empty, else APPDATA/TrustedQSL,
// else ~/.tqsl (TQSL's own folder on Linux); none without any of them.
std::optional<std::filesystem::path> tqsl_folder();

// The locations of station_data in TQSL's folder; empty when it cannot be
// read. Never fails.
std::vector<StationLocation> read_tqsl_station_data();

}  // namespace korvale::lotw
