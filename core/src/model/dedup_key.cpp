#include "model/dedup_key.hpp"

#include <cstring>
#include <string_view>

#include "model/bands.hpp"

namespace korvale::model {

namespace {

char* put(char* p, std::string_view s) noexcept {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

}  // namespace

// A key is made for every contact of an import and of the log beside it, so
// it is written in place, in one allocation, the band folded on the way.
std::string qso_dedup_key(const Qso& qso) {
    std::string key;
    const std::size_t room =
        qso.station_callsign.size() + qso.call.size() + qso.band.size() + qso.mode.size() + qso.start_utc.size() + 4;
    key.resize_and_overwrite(room, [&](char* base, std::size_t) {
        char* p = put(base, qso.station_callsign);
        *p++ = '|';
        p = put(p, qso.call);
        *p++ = '|';
        p = copy_band_key(qso.band, p);
        *p++ = '|';
        p = put(p, qso.mode);
        *p++ = '|';
        p = put(p, qso.start_utc);
        return static_cast<std::size_t>(p - base);
    });
    return key;
}

}  // namespace korvale::model
