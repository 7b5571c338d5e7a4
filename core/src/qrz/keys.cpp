#include "qrz/keys.hpp"

#include <vector>

#include "base/text.hpp"
#include "base/time.hpp"
#include "model/callsign.hpp"

namespace korvale::qrz {

using namespace text;
namespace {

bool is_portable_suffix(std::string_view s) noexcept {
    return s == "A" || s == "M" || s == "P" || s == "QRP" || s == "QRPP";
}

bool is_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string qrz_strip_call_suffix(std::string_view call) {
    const std::string upper = ascii_upper(trim(call));
    std::vector<std::string_view> segments;
    std::string_view rest = upper;
    for (;;) {
        const auto slash = rest.find('/');
        segments.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    while (segments.size() >= 2 && is_portable_suffix(segments.back())) segments.pop_back();
    std::string out;
    out.reserve(upper.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i) out += '/';
        out += segments[i];
    }
    return out;
}

std::string qrz_mode_key(const model::Qso& qso) {
    std::string mode = ascii_upper(trim(qso.mode));
    if (mode == "SSB" || mode == "USB" || mode == "LSB") return "SSB";
    std::string submode = ascii_upper(trim(qso.submode));
    return submode.empty() ? mode : submode;
}

std::string qrz_mode_text(const model::Qso& qso) {
    std::string mode = ascii_upper(trim(qso.mode));
    const std::string submode = ascii_upper(trim(qso.submode));
    if (!submode.empty()) {
        mode += ' ';
        mode += submode;
    }
    return mode;
}

std::string_view qrz_minute_text(std::string_view start_utc) noexcept {
    if (start_utc.size() < 16 || (start_utc.size() > 16 && is_continuation(start_utc[16]))) return {};
    return start_utc.substr(0, 16);
}

MatchKey qrz_match_key(const model::Qso& qso) {
    return {ascii_upper(trim(qso.station_callsign)), qrz_strip_call_suffix(qso.call), ascii_lower(trim(qso.band)),
            qrz_mode_key(qso)};
}

ContactKey qrz_contact_key(const model::Qso& qso) {
    return {ascii_upper(qso.station_callsign), qrz_strip_call_suffix(qso.call), ascii_lower(qso.band),
            qrz_mode_key(qso), std::string(qrz_minute_text(qso.start_utc))};
}

CallGroupKey qrz_call_group_key(const model::Qso& qso) {
    return {ascii_upper(qso.station_callsign), model::base_callsign(qso.call)};
}

bool qrz_same_contact(const model::Qso& a, const model::Qso& b) {
    return ascii_iequals(a.station_callsign, b.station_callsign) &&
           qrz_strip_call_suffix(a.call) == qrz_strip_call_suffix(b.call) && ascii_iequals(a.band, b.band) &&
           qrz_mode_key(a) == qrz_mode_key(b) && qrz_minute_text(a.start_utc) == qrz_minute_text(b.start_utc);
}

std::optional<std::int64_t> qrz_start_seconds(const model::Qso& qso) {
    const auto parsed = parse_rfc3339(qso.start_utc);
    if (!parsed) return std::nullopt;
    return parsed->utc.seconds;
}

std::optional<std::int64_t> qrz_start_minute(const model::Qso& qso) {
    const auto seconds = qrz_start_seconds(qso);
    if (!seconds) return std::nullopt;
    return *seconds / 60;
}

std::optional<std::string> qrz_date_value(std::optional<std::string_view> value) {
    if (!value) return std::nullopt;
    const std::string_view trimmed = trim(*value);
    if (!parse_date(trimmed)) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace korvale::qrz
