#pragma once
// The key under which two contacts count as the same one when a log is
// imported or a contact arrives from WSJT-X: station, call, band (any case),
// mode and start. Frequency, end, reports and every other field are left out.
#include <string>

#include "model/qso.hpp"

namespace korvale::model {

// "{station_callsign}|{call}|{BAND}|{mode}|{start_utc}", the band upper-cased
// (ASCII) and the rest as stored: "N0CALL|N1CALL|20M|CW|2024-05-01T12:34:00Z".
std::string qso_dedup_key(const Qso& qso);

}  // namespace korvale::model
