#include "qrz/fingerprint.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "base/hash.hpp"
#include "base/text.hpp"
#include "json/write.hpp"

namespace korvale::qrz {

namespace {

enum class Fold : bool { lower, upper };

// The text case-folded as a JSON string. Folding changes only letters, so
// it needs an escape exactly when the text does; the common text without
// one is folded straight into the output.
void write_folded(std::string& out, std::string_view s, Fold fold) {
    if (json::detail::needs_escape(s)) {
        json::write_escaped(out, fold == Fold::upper ? text::ascii_upper(s) : text::ascii_lower(s));
        return;
    }
    out.push_back('"');
    const std::size_t at = out.size();
    out.resize(at + s.size());
    const char from = fold == Fold::upper ? 'a' : 'A';
    std::transform(s.begin(), s.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                   [from](char c) { return c >= from && c <= from + 25 ? static_cast<char>(c ^ 0x20) : c; });
    out.push_back('"');
}

}  // namespace

// The canonical text of the array is written straight away: a check makes
// one fingerprint per paired contact, and a value tree for seven items
// would cost more than the hash.
std::string qrz_receipt_fingerprint(const model::Qso& qso) {
    std::string text;
    text.reserve(96 + qso.call.size() + qso.station_callsign.size() + qso.start_utc.size() + qso.band.size() +
                 qso.mode.size() + qso.submode.size());
    text.push_back('[');
    write_folded(text, qso.station_callsign, Fold::upper);
    text.push_back(',');
    write_folded(text, qso.call, Fold::upper);
    text.push_back(',');
    json::write_escaped(text, qso.start_utc);
    text.push_back(',');
    write_folded(text, qso.band, Fold::lower);
    text.push_back(',');
    write_folded(text, qso.mode, Fold::upper);
    text.push_back(',');
    write_folded(text, qso.submode, Fold::upper);
    text.push_back(',');
    if (qso.frequency_hz)
        json::write_integer(text, *qso.frequency_hz);
    else
        text.append("null");
    text.push_back(']');
    return sha256_hex(text);
}

}  // namespace korvale::qrz
