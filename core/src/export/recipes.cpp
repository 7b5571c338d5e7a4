/*
 * Tells whether a contact lacks a value for a named field, and reduces text to ASCII pieces for
 * file names. RequiredField resolves the name once, when built, so one object can test many
 * contacts without comparing names again. Names that match no member of the contact are sought in
 * its extra fields, then among its references.
 */
#include "export/recipes.hpp"

#include <algorithm>
#include <utility>

#include "base/text.hpp"

namespace korvale::exports {
namespace {

bool blank(std::string_view s) { return text::trim(s).empty(); }

bool ascii_alnum(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Changes only the bytes a to z, whatever the locale, so multi-byte UTF-8 sequences pass through
// intact.
std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

bool required_field_missing(const model::Qso& qso, std::string_view field) { return RequiredField(field).missing(qso); }

RequiredField::RequiredField(std::string_view field) : name_(field) {
    // The record's own members, by the field names they are written as.
    static constexpr std::pair<std::string_view, Own> kOwn[] = {
        {"CALL", Own::call},
        {"STATION_CALLSIGN", Own::station_callsign},
        {"OPERATOR", Own::operator_},
        {"BAND", Own::band},
        {"MODE", Own::mode},
        {"SUBMODE", Own::submode},
        {"FREQ", Own::frequency},
        {"QSO_DATE", Own::start},
        {"TIME_ON", Own::start},
        {"QSO_DATE_OFF", Own::end},
        {"TIME_OFF", Own::end},
        {"RST_SENT", Own::rst_sent},
        {"RST_RCVD", Own::rst_rcvd},
        {"GRIDSQUARE", Own::gridsquare},
        {"MY_GRIDSQUARE", Own::my_gridsquare},
        {"COMMENT", Own::comment},
    };
    // The match is exact and case-sensitive; a name not in the table leaves own_ as it was
    // initialised.
    for (const auto& [name, own] : kOwn)
        if (name == field) own_ = own;
}

bool RequiredField::missing(const model::Qso& q) const {
    // A name tied to a member is settled here and never reaches the extra fields. A frequency of
    // zero counts as present, since only has_value() is asked.
    switch (own_) {
        case Own::call: return q.call.empty();
        case Own::station_callsign: return q.station_callsign.empty();
        case Own::operator_: return q.operator_.empty();
        case Own::band: return q.band.empty();
        case Own::mode: return q.mode.empty();
        case Own::submode: return q.submode.empty();
        case Own::frequency: return !q.frequency_hz.has_value();
        case Own::start: return q.start_utc.empty();
        case Own::end: return !q.end_utc.has_value();
        case Own::rst_sent: return q.rst_sent.empty();
        case Own::rst_rcvd: return q.rst_rcvd.empty();
        case Own::gridsquare: return q.gridsquare.empty();
        case Own::my_gridsquare: return q.my_gridsquare.empty();
        case Own::comment: return q.comment.empty();
        case Own::none: break;
    }
    // A blank value does not settle the matter: the references may still supply the field.
    if (const auto it = q.fields.find(name_); it != q.fields.end() && !blank(it->second)) return false;
    for (const auto& ref : q.references) {
        // A local reference in program "pota" answers to MY_POTA_REF, one on another side to
        // POTA_REF.
        const std::string name = (ref.side == model::Side::local ? "MY_" : "") + upper_ascii(ref.program) + "_REF";
        if (name == name_ && !blank(ref.code)) return false;
    }
    return true;
}

// Appends to out without clearing it. next_code_point moves at forward, so a two-byte letter such
// as "é" gives one dash, not two.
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

// " dl/ab1c--p " becomes "DL-AB1C--P", then "DL-AB1C-P". Text without ASCII letters or digits
// gives an empty string.
std::string file_name_slug(std::string_view value) {
    std::string slugged;
    slug_ascii(upper_ascii(text::trim(value)), slugged);
    std::string out;
    for (std::size_t at = 0; at <= slugged.size();) {
        // With no dash left, min turns npos into the size, so the last piece is kept and the next
        // step ends the loop.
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
