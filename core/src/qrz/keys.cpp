#include "qrz/keys.hpp"

#include <cstring>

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

// Copied first and folded in place: a key is made for every contact, and a
// character pushed at a time costs more than the folding.
void append_folded(std::string& out, std::string_view s, char from) {
    const std::size_t at = out.size();
    out.append(s);
    for (char* c = out.data() + at; c != out.data() + out.size(); ++c)
        if (*c >= from && *c <= from + 25) *c = static_cast<char>(*c ^ 0x20);
}
void append_upper(std::string& out, std::string_view s) { append_folded(out, s, 'a'); }
void append_lower(std::string& out, std::string_view s) { append_folded(out, s, 'A'); }

// A slash starts a suffix only after a first segment, so "/P" loses its P
// and "P/" stays.
void append_stripped_call(std::string& out, std::string_view call) {
    const std::size_t from = out.size();
    append_upper(out, trim(call));
    for (;;) {
        const std::string_view s = std::string_view(out).substr(from);
        const auto slash = s.rfind('/');
        if (slash == std::string_view::npos || !is_portable_suffix(s.substr(slash + 1))) return;
        out.resize(from + slash);
    }
}

void append_mode_key(std::string& out, const model::Qso& qso) {
    const std::string_view mode = trim(qso.mode);
    if (ascii_iequals(mode, "SSB") || ascii_iequals(mode, "USB") || ascii_iequals(mode, "LSB")) {
        out += "SSB";
        return;
    }
    const std::string_view submode = trim(qso.submode);
    append_upper(out, submode.empty() ? mode : submode);
}

// The length of each part stands before it, written once the part is.
class PartWriter {
public:
    explicit PartWriter(std::string& out) : out_(out) {}
    template <class Write>
    PartWriter& part(Write&& write) {
        const std::size_t at = out_.size();
        out_.append(sizeof(std::uint32_t), '\0');
        write(out_);
        const auto n = static_cast<std::uint32_t>(out_.size() - at - sizeof(std::uint32_t));
        std::memcpy(out_.data() + at, &n, sizeof n);
        return *this;
    }
    PartWriter& text(std::string_view s) {
        return part([&](std::string& o) { o.append(s); });
    }

private:
    std::string& out_;
};

std::uint32_t part_length(std::string_view s, std::size_t at) noexcept {
    std::uint32_t n = 0;
    std::memcpy(&n, s.data() + at, sizeof n);
    return n;
}

}  // namespace

std::string qrz_strip_call_suffix(std::string_view call) {
    std::string out;
    append_stripped_call(out, call);
    return out;
}

std::string qrz_mode_key(const model::Qso& qso) {
    std::string out;
    append_mode_key(out, qso);
    return out;
}

void append_contact_key(std::string& out, const model::Qso& qso) {
    PartWriter(out)
        .part([&](std::string& o) { append_upper(o, qso.station_callsign); })
        .part([&](std::string& o) { append_stripped_call(o, qso.call); })
        .part([&](std::string& o) { append_lower(o, qso.band); })
        .part([&](std::string& o) { append_mode_key(o, qso); })
        .text(qrz_minute_text(qso.start_utc));
}

void append_contact_key(std::string& out, const ContactKey& key) {
    PartWriter(out).text(key.station).text(key.call).text(key.band).text(key.mode).text(key.minute);
}

void append_match_key(std::string& out, const model::Qso& qso) {
    PartWriter(out)
        .part([&](std::string& o) { append_upper(o, trim(qso.station_callsign)); })
        .part([&](std::string& o) { append_stripped_call(o, qso.call); });
    append_band_mode_key(out, qso);
}

void append_call_group_key(std::string& out, const model::Qso& qso) {
    PartWriter(out)
        .part([&](std::string& o) { append_upper(o, qso.station_callsign); })
        .text(model::base_callsign(qso.call));
}

void append_band_mode_key(std::string& out, const model::Qso& qso) {
    PartWriter(out).part([&](std::string& o) { append_lower(o, trim(qso.band)); }).part([&](std::string& o) {
        append_mode_key(o, qso);
    });
}

std::string_view match_key_band_mode(std::string_view match_key) noexcept {
    std::size_t at = 0;
    for (int part = 0; part < 2; ++part) at += sizeof(std::uint32_t) + part_length(match_key, at);
    return match_key.substr(at);
}

bool encoded_key_less(std::string_view a, std::string_view b) noexcept {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const std::uint32_t m = part_length(a, i), n = part_length(b, j);
        i += sizeof m;
        j += sizeof n;
        const std::string_view x = a.substr(i, m), y = b.substr(j, n);
        if (x != y) return x < y;
        i += m;
        j += n;
    }
    return i >= a.size() && j < b.size();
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
