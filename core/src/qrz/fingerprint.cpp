#include "qrz/fingerprint.hpp"

#include "base/hash.hpp"
#include "base/text.hpp"
#include "json/write.hpp"

namespace korvale::qrz {

// The canonical text of the array is written straight away: a check makes
// one fingerprint per paired contact, and a value tree for seven items
// would cost more than the hash.
std::string qrz_receipt_fingerprint(const model::Qso& qso) {
    std::string text;
    text.reserve(96 + qso.call.size() + qso.station_callsign.size() + qso.start_utc.size());
    text.push_back('[');
    const std::string station = text::ascii_upper(qso.station_callsign), call = text::ascii_upper(qso.call),
                      band = text::ascii_lower(qso.band), mode = text::ascii_upper(qso.mode),
                      submode = text::ascii_upper(qso.submode);
    for (const std::string_view item :
         {std::string_view(station), std::string_view(call), std::string_view(qso.start_utc), std::string_view(band),
          std::string_view(mode), std::string_view(submode)}) {
        json::write_escaped(text, item);
        text.push_back(',');
    }
    if (qso.frequency_hz)
        json::write_integer(text, *qso.frequency_hz);
    else
        text.append("null");
    text.push_back(']');
    return sha256_hex(text);
}

}  // namespace korvale::qrz
