#pragma once
// The key under which two contacts count as the same one when a log is
// imported or a contact arrives from WSJT-X: station, call, band (trimmed,
// any case), mode and start. Frequency, end, reports and every other field
// are left out.
#include <string>

#include "model/qso.hpp"

namespace korvale::model {

// "{station_callsign}|{call}|{band}|{mode}|{start_utc}", the band as
// band_key gives it and the rest as stored:
// "N0CALL|N1CALL|20m|CW|2024-05-01T12:34:00Z". Only the key is folded; the
// contact keeps its band as written.
std::string qso_dedup_key(const Qso& qso);

}  // namespace korvale::model
