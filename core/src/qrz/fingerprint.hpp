#pragma once
// The fingerprint a QRZ receipt keeps of a contact: the fields that
// identify it on both sides, so a later change of any of them shows.
#include <string>

#include "model/qso.hpp"

namespace korvale::qrz {

// SHA-256, in lower-case hex, of the canonical JSON array [station
// callsign, call, start, band, mode, submode, frequency or null] with the
// callsigns, mode and submode ASCII upper-cased and the band lower-cased.
std::string qrz_receipt_fingerprint(const model::Qso& qso);

}  // namespace korvale::qrz
