#pragma once
// Small contacts for the QRZ matching tests: one station, one call, 20m CW
// unless a test says otherwise.
#include <string>

#include "base/ids.hpp"
#include "model/qso.hpp"

namespace korvale::qrz::testing {

inline model::Qso qso(std::string start, std::string call = "N0CALL", std::string band = "20m", std::string mode = "CW",
                      std::string station = "SP5AAA") {
    model::Qso q;
    q.station_callsign = std::move(station);
    q.call = std::move(call);
    q.start_utc = std::move(start);
    q.band = std::move(band);
    q.mode = std::move(mode);
    return q;
}

// A fixed id per number, so rows can be told apart.
inline Uuid id_of(unsigned n) {
    Uuid id;
    id.bytes[15] = static_cast<std::uint8_t>(n);
    id.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    id.bytes[13] = static_cast<std::uint8_t>(n >> 16);
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    return id;
}

}  // namespace korvale::qrz::testing
