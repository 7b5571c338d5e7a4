#include "qrz/fingerprint.hpp"

#include "base/hash.hpp"
#include "base/text.hpp"
#include "json/json.hpp"

namespace korvale::qrz {

std::string qrz_receipt_fingerprint(const model::Qso& qso) {
    const json::Value frequency = qso.frequency_hz ? json::Value(*qso.frequency_hz) : json::Value(nullptr);
    const json::Value fields = json::Value::array({
        text::ascii_upper(qso.station_callsign),
        text::ascii_upper(qso.call),
        qso.start_utc,
        text::ascii_lower(qso.band),
        text::ascii_upper(qso.mode),
        text::ascii_upper(qso.submode),
        frequency,
    });
    return sha256_hex(json::to_canonical(fields));
}

}  // namespace korvale::qrz
