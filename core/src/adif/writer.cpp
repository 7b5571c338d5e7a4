/*
 * Turns contacts into ADI text: a header, then one record per contact, closed by <EOR>. Each tag
 * but <EOH> and <EOR> goes through adif_field, which drops empty values, so the helpers for dates
 * and times can return an empty string to mean "leave this out". A record's references are written
 * before its free fields, because write_references notes the names it used and write_adif_record
 * then skips free fields of those names. adif_references decides, for each side, which reference
 * fills the SIG pair.
 */
#include "adif/writer.hpp"

#include <charconv>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <vector>

#include "adif/record.hpp"
#include "base/text.hpp"

namespace korvale::adif {
namespace {

using model::Qso;
using model::Reference;
using model::Side;

// Programs with ADIF fields of their own, which never take the SIG pair
// by position.
bool is_flora_fauna_national(std::string_view upper) {
    // Expects upper case. "WWFF" passes this test too, so callers that mean only the national
    // programs rule it out themselves.
    return text::code_point_count(upper) == 4 && upper.ends_with("FF");
}
bool is_dedicated(std::string_view upper) {
    return upper == "SOTA" || upper == "POTA" || upper == "WWFF" || upper == "IOTA" || is_flora_fauna_national(upper);
}
bool has_own_ref_field(std::string_view upper) { return upper == "SOTA" || upper == "POTA" || upper == "WWFF"; }

std::string prefixed(Side side, std::string_view name) {
    std::string out = side == Side::local ? "MY_" : "";
    out.append(name);
    return out;
}

struct SideState {
    SigChoice choice;
    const char* sig_name;
    const char* info_name;
    bool sig_written = false;
};

// Program names go straight out, while codes are first collected by field name, so that several
// references of one program share one comma-separated field. The views in the map point into
// q.references.
void write_references(std::string& out, const Qso& q, std::optional<std::string_view> preferred,
                      std::set<std::string, std::less<>>& written) {
    std::array<SideState, 2> sides{SideState{adif_references(q, Side::local, preferred), "MY_SIG", "MY_SIG_INFO"},
                                   SideState{adif_references(q, Side::remote, preferred), "SIG", "SIG_INFO"}};
    std::map<std::string, std::vector<std::string_view>> collected;
    for (std::size_t i = 0; i < q.references.size(); ++i) {
        const Reference& ref = q.references[i];
        SideState& s = sides[ref.side == Side::local ? 0 : 1];
        const std::string p = text::to_upper(ref.program);
        // A choice by name matches every reference of that program on the side, a choice by
        // position just one. Two remote POTA references chosen by name give one SIG, and both
        // codes in SIG_INFO.
        const bool chosen = (s.choice.kind == SigChoice::Kind::name && s.choice.name == p) ||
                            (s.choice.kind == SigChoice::Kind::position && s.choice.position == i);
        if (chosen && !s.sig_written) {
            adif_field(out, s.sig_name, p);
            s.sig_written = true;
        }
        if (p == "IOTA") {
            collected[prefixed(ref.side, "IOTA")].push_back(ref.code);
        } else if (is_flora_fauna_national(p) && p != "WWFF") {
            // An SPFF reference is written as WWFF_REF; its program survives only in the code's
            // prefix, as in "SPFF-0123".
            collected[prefixed(ref.side, "WWFF_REF")].push_back(ref.code);
        } else {
            if (chosen) collected[s.info_name].push_back(ref.code);
            // A chosen POTA code goes into SIG_INFO and POTA_REF alike; a chosen program without a
            // field of its own goes into SIG_INFO only.
            if (!chosen || has_own_ref_field(p)) collected[prefixed(ref.side, p + "_REF")].push_back(ref.code);
        }
    }
    for (const SideState& s : sides)
        if (s.sig_written) written.insert(s.sig_name);
    for (const auto& [name, codes] : collected) {
        std::string value;
        std::vector<std::string> seen;
        for (std::string_view code : codes) {
            // Codes that differ only in case or outer spaces count as one, and the first is
            // written as it stands: "k-1" then "K-1 " gives "k-1".
            std::string key = text::to_upper(text::trim(code));
            if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
            seen.push_back(std::move(key));
            if (!value.empty()) value.push_back(',');
            value.append(code);
        }
        adif_field(out, name, value);
        written.insert(name);
    }
}

}  // namespace

// The length counts bytes, not characters. Neither name nor value may be a view into out, since
// the resize can move its storage.
void adif_field(std::string& out, std::string_view name, std::string_view value) {
    if (value.empty()) return;
    char length[24];
    const auto written = std::to_chars(length, length + sizeof length, value.size());
    const std::size_t digits = static_cast<std::size_t>(written.ptr - length);
    const std::size_t at = out.size();
    // The 3 is for "<", ":" and ">": CALL with N0CALL takes 4 + 1 + 6 + 3 = 14 bytes.
    out.resize(at + name.size() + digits + value.size() + 3);
    char* p = out.data() + at;
    *p++ = '<';
    p = std::copy(name.begin(), name.end(), p);
    *p++ = ':';
    p = std::copy(length, written.ptr, p);
    *p++ = '>';
    std::copy(value.begin(), value.end(), p);
}

std::string adif_qso_date(std::string_view utc) {
    if (utc.size() < 10 || !text::is_char_boundary(utc, 10)) return {};
    std::string out;
    for (char c : utc.substr(0, 10))
        if (c != '-') out.push_back(c);
    return out;
}

// "2024-05-01T12:34:00Z" gives "123400"; anything after the seconds is dropped, and a text too
// short gives an empty string.
std::string adif_time_on(std::string_view utc) {
    if (utc.size() < 19 || !text::is_char_boundary(utc, 11) || !text::is_char_boundary(utc, 19)) return {};
    std::string out;
    for (char c : utc.substr(11, 8))
        if (c != ':') out.push_back(c);
    return out;
}

std::string adif_freq_mhz(std::uint64_t hz) {
    std::array<char, kFreqMhzRoom> buffer;
    return std::string(adif_freq_mhz(hz, buffer));
}

// Whole-number arithmetic, so no digit is rounded: 14074000 gives 14 and a rest of 74000, whose
// digits 0, 7, 4 make "14.074". The loop stops once the rest is 0, which leaves no trailing zeros.
// The result is a view into buffer and lives no longer than it.
std::string_view adif_freq_mhz(std::uint64_t hz, std::array<char, kFreqMhzRoom>& buffer) {
    char* const text = buffer.data();
    char* end = std::to_chars(text, text + 20, hz / 1'000'000).ptr;
    std::uint64_t rest = hz % 1'000'000;
    if (rest != 0) {
        *end++ = '.';
        for (std::uint64_t unit = 100'000; rest != 0; unit /= 10) {
            *end++ = static_cast<char>('0' + rest / unit);
            rest %= unit;
        }
    }
    return {text, static_cast<std::size_t>(end - text)};
}

SigChoice adif_references(const Qso& q, Side side, std::optional<std::string_view> preferred) {
    if (preferred) {
        const std::string wanted = text::to_upper(*preferred);
        // write_references sends the codes of these programs to IOTA and WWFF_REF, so choosing one
        // would write a SIG without its SIG_INFO.
        const bool excluded = wanted == "IOTA" || (is_flora_fauna_national(wanted) && wanted != "WWFF");
        const bool present = std::any_of(q.references.begin(), q.references.end(), [&](const Reference& r) {
            return r.side == side && text::ascii_iequals(r.program, wanted);
        });
        // A preferred program that this side lacks is no error: the choice falls through to the
        // rules below.
        if (present && !excluded) return {SigChoice::Kind::name, 0, wanted};
    }
    for (std::size_t i = 0; i < q.references.size(); ++i)
        if (q.references[i].side == side && !is_dedicated(text::to_upper(q.references[i].program)))
            return {SigChoice::Kind::position, i, {}};
    const char* sig = side == Side::local ? "MY_SIG" : "SIG";
    const char* info = side == Side::local ? "MY_SIG_INFO" : "SIG_INFO";
    // The contact's own SIG or SIG_INFO goes before the POTA fallback, which would otherwise
    // replace it, but not before the two choices above.
    if (q.fields.contains(sig) || q.fields.contains(info)) return {};
    const bool pota = std::any_of(q.references.begin(), q.references.end(), [&](const Reference& r) {
        return r.side == side && text::ascii_iequals(r.program, "POTA");
    });
    if (pota) return {SigChoice::Kind::name, 0, "POTA"};
    return {};
}

void write_adif_record(std::string& out, const Qso& q, std::optional<std::string_view> preferred_program) {
    adif_field(out, "CALL", q.call);
    adif_field(out, "STATION_CALLSIGN", q.station_callsign);
    adif_field(out, "OPERATOR", q.operator_);
    adif_field(out, "QSO_DATE", adif_qso_date(q.start_utc));
    adif_field(out, "TIME_ON", adif_time_on(q.start_utc));
    if (q.end_utc) {
        adif_field(out, "QSO_DATE_OFF", adif_qso_date(*q.end_utc));
        adif_field(out, "TIME_OFF", adif_time_on(*q.end_utc));
    }
    adif_field(out, "BAND", q.band);
    adif_field(out, "MODE", q.mode);
    adif_field(out, "SUBMODE", q.submode);
    if (q.frequency_hz) adif_field(out, "FREQ", adif_freq_mhz(*q.frequency_hz));
    adif_field(out, "RST_SENT", q.rst_sent);
    adif_field(out, "RST_RCVD", q.rst_rcvd);
    adif_field(out, "GRIDSQUARE", grid_form(q.gridsquare));
    adif_field(out, "MY_GRIDSQUARE", grid_form(q.my_gridsquare));
    adif_field(out, "COMMENT", q.comment);
    std::set<std::string, std::less<>> written;
    write_references(out, q, preferred_program, written);
    for (const auto& [name, value] : q.fields)
        if (!written.contains(name)) adif_field(out, name, value);
    out.append("<EOR>\n");
}

namespace {

// One allocation for the whole text in the common case.
std::size_t estimated_size(std::span<const Qso> contacts) {
    // Only a guess for reserve: too low a figure costs a reallocation, never text.
    std::size_t estimate = 128;
    for (const Qso& q : contacts) {
        estimate += 256 + q.comment.size() + q.references.size() * 48;
        for (const auto& [name, value] : q.fields) estimate += name.size() + value.size() + 8;
    }
    return estimate;
}

}  // namespace

std::string adif_file_head(std::string_view created) {
    // The text before the first "<" is how read_tokens knows that the file starts with a header.
    std::string out = "ADIF export from Korvale\n";
    adif_field(out, "ADIF_VER", "3.1.5");
    adif_field(out, "PROGRAMID", "Korvale");
    adif_field(out, "CREATED_TIMESTAMP", created);
    out.append("<EOH>\n");
    return out;
}

std::string write_adif(std::span<const Qso> contacts, std::string_view created,
                       std::optional<std::string_view> preferred_program) {
    std::string out = adif_file_head(created);
    out.reserve(out.size() + estimated_size(contacts));
    for (const Qso& q : contacts) write_adif_record(out, q, preferred_program);
    return out;
}

std::string adif_created_text(UtcTime moment) {
    // "YYYY-MM-DDTHH:MM:SSZ" without its separators.
    std::string out;
    // "2024-05-01T12:34:00Z" becomes "20240501 123400".
    for (const char c : format_rfc3339_seconds_z(moment)) {
        if (c == 'T')
            out += ' ';
        else if (c != '-' && c != ':' && c != 'Z')
            out += c;
    }
    return out;
}

}  // namespace korvale::adif
