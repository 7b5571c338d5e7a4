#include "model/dedup_key.hpp"

#include "base/text.hpp"

namespace korvale::model {

std::string qso_dedup_key(const Qso& qso) {
    std::string key;
    key.reserve(qso.station_callsign.size() + qso.call.size() + qso.band.size() + qso.mode.size() +
                qso.start_utc.size() + 4);
    key += qso.station_callsign;
    key += '|';
    key += qso.call;
    key += '|';
    key += text::ascii_upper(qso.band);
    key += '|';
    key += qso.mode;
    key += '|';
    key += qso.start_utc;
    return key;
}

}  // namespace korvale::model
