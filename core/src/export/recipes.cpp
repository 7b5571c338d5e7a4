#include "export/recipes.hpp"

#include <algorithm>
#include <optional>

#include "base/text.hpp"

namespace korvale::exports {
namespace {

bool blank(std::string_view s) { return text::trim(s).empty(); }

bool ascii_alnum(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The record's own members, by the field names they are written as.
std::optional<bool> own_member_missing(const model::Qso& q, std::string_view f) {
    if (f == "CALL") return q.call.empty();
    if (f == "STATION_CALLSIGN") return q.station_callsign.empty();
    if (f == "OPERATOR") return q.operator_.empty();
    if (f == "BAND") return q.band.empty();
    if (f == "MODE") return q.mode.empty();
    if (f == "SUBMODE") return q.submode.empty();
    if (f == "FREQ") return !q.frequency_hz.has_value();
    if (f == "QSO_DATE" || f == "TIME_ON") return q.start_utc.empty();
    if (f == "QSO_DATE_OFF" || f == "TIME_OFF") return !q.end_utc.has_value();
    if (f == "RST_SENT") return q.rst_sent.empty();
    if (f == "RST_RCVD") return q.rst_rcvd.empty();
    if (f == "GRIDSQUARE") return q.gridsquare.empty();
    if (f == "MY_GRIDSQUARE") return q.my_gridsquare.empty();
    if (f == "COMMENT") return q.comment.empty();
    return std::nullopt;
}

}  // namespace

bool required_field_missing(const model::Qso& qso, std::string_view field) {
    if (const auto own = own_member_missing(qso, field)) return *own;
    if (const auto it = qso.fields.find(std::string(field)); it != qso.fields.end() && !blank(it->second)) return false;
    for (const auto& ref : qso.references) {
        const std::string name = (ref.side == model::Side::local ? "MY_" : "") + upper_ascii(ref.program) + "_REF";
        if (name == field && !blank(ref.code)) return false;
    }
    return true;
}

void slug_ascii(std::string_view text, std::string& out) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        const char32_t c = text::next_code_point(text, at);
        if (ascii_alnum(c))
            out.append(text.substr(from, at - from));
        else
            out += '-';
    }
}

std::string file_name_slug(std::string_view value) {
    std::string slugged;
    slug_ascii(upper_ascii(text::trim(value)), slugged);
    std::string out;
    for (std::size_t at = 0; at <= slugged.size();) {
        const std::size_t end = std::min(slugged.find('-', at), slugged.size());
        if (end > at) {
            if (!out.empty()) out += '-';
            out.append(slugged, at, end - at);
        }
        at = end + 1;
    }
    return out;
}

}  // namespace korvale::exports
