/*
 * Puts contacts into a normal form, checks them against the record's limits, and offers small
 * helpers for reading and ordering them. normalize_qso turns island fields into references and
 * sorts them; validate_qso_start changes nothing, reports the first broken rule, and returns the
 * parsed start so that a caller need not parse it again. The byte checks behind validation use a
 * lookup table and eight-byte steps because they run over every callsign and extra field.
 */
#include "model/qso.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/text.hpp"
#include "base/time.hpp"

namespace korvale::model {
namespace {

constexpr std::string_view kCallsignMessage = "callsigns must be uppercase ASCII, digits or / (1..32 characters)";

// The record's own fields stand for these ADIF names, so they may not
// appear again among the extra fields.
constexpr std::array<std::string_view, 16> kReservedNames{
    "STATION_CALLSIGN", "CALL", "OPERATOR", "QSO_DATE", "TIME_ON",    "QSO_DATE_OFF",  "TIME_OFF", "BAND", "MODE",
    "SUBMODE",          "FREQ", "RST_SENT", "RST_RCVD", "GRIDSQUARE", "MY_GRIDSQUARE", "COMMENT"};

// One terahertz; the limit itself is still accepted.
constexpr std::uint64_t kMaxFrequencyHz = 1'000'000'000'000ULL;

// Every contact's callsigns and field names are checked: which bytes each
// may hold, looked up.
enum : std::uint8_t { kCallsignByte = 1, kHyphen = 2, kNameByte = 4 };
// Letters and digits carry two bits, as they suit both callsigns and field names. Every byte not
// set here, lower case and non-ASCII included, stays 0 and matches no kind.
constexpr std::array<std::uint8_t, 256> kByteKinds = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = kCallsignByte | kNameByte;
    for (int c = '0'; c <= '9'; ++c) t[c] = kCallsignByte | kNameByte;
    t['/'] = kCallsignByte;
    t['-'] = kHyphen;
    t['_'] = kNameByte;
    return t;
}();

// The cast keeps bytes from 0x80 up from becoming negative indexes. An empty text passes, so
// callers test for that first.
bool all_bytes_of(std::string_view s, std::uint8_t kinds) {
    return std::all_of(s.begin(), s.end(),
                       [&](char c) { return (kByteKinds[static_cast<unsigned char>(c)] & kinds) != 0; });
}

bool valid_callsign(std::string_view s, bool hyphen_allowed) {
    if (s.empty() || s.size() > 32) return false;
    return all_bytes_of(s, hyphen_allowed ? kCallsignByte | kHyphen : kCallsignByte);
}

// Whether the eight bytes at p are all printable ASCII, 0x20 to 0x7e: none
// has its high bit set, none is below 0x20 and none is 0x7f.
bool printable_eight(const unsigned char* p) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, high = 0x8080808080808080ULL;
    std::uint64_t x;
    // Copied because p need not be aligned for a 64-bit read.
    std::memcpy(&x, p, 8);
    // A byte of del is zero exactly where the input byte is 0x7f.
    const std::uint64_t del = x ^ (0x7f * ones);
    // Each term leaves a high bit where a byte breaks one rule: 0x1f - 0x20 wraps to 0xff and is
    // flagged, 0x20 gives 0 and is not. A borrow can spill into the next byte, but only from a
    // byte that is itself flagged, so the zero test stays exact.
    return ((x & high) | ((x - 0x20 * ones) & ~x & high) | ((del - ones) & ~del & high)) == 0;
}

bool valid_field_value(std::string_view s) {
    if (s.empty() || s.size() > 4096) return false;
    // Printable ASCII, tabs, line feeds and two-byte letters, the usual
    // values, are read once, runs of printable ASCII eight bytes at a time;
    // C2 80..9F are the C1 controls.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    // A false answer from printable_eight is not a refusal: the byte at i is then judged alone,
    // which also handles the last bytes when fewer than eight remain.
    for (std::size_t i = 0; i < s.size();) {
        while (i + 8 <= s.size() && printable_eight(p + i)) i += 8;
        if (i == s.size()) break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7f) return false;
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < s.size() && (p[i + 1] & 0xC0) == 0x80) {
            // C2 85 is refused as a control, while C2 A0, the no-break space, passes.
            if (b == 0xC2 && p[i + 1] < 0xA0) return false;
            i += 2;
        } else {
            // Records built in memory need not come through the JSON reader,
            // so the rest may not be UTF-8 at all; that is no valid value
            // either.
            const std::string_view rest = s.substr(i);
            // i stands at the start of a character, because everything before it was consumed
            // whole, so the rest can be checked on its own.
            if (!text::is_valid_utf8(rest)) return false;
            for (std::size_t pos = 0; pos < rest.size();) {
                const char32_t c = text::next_code_point(rest, pos);
                if ((c < 32 && c != 9 && c != 10) || (c >= 127 && c <= 159)) return false;
            }
            return true;
        }
    }
    return true;
}

// Parses a contact timestamp; on failure gives the parser's text or the
// caller's "must end in Z" message.
std::expected<UtcTime, Error> parse_utc(std::string_view s, std::string_view not_z_message) {
    auto parsed = parse_rfc3339(s);
    if (!parsed) return std::unexpected(Error(parsed.error()));
    // The last byte is tested as well as the offset, because "+00:00" also has offset zero but is
    // not the required spelling.
    if (parsed->offset_seconds != 0 || s.empty() || s.back() != 'Z')
        return std::unexpected(Error(std::string(not_z_message)));
    return parsed->utc;
}

std::unexpected<Error> fail(std::string_view message) { return std::unexpected(Error(std::string(message))); }

// Moves a comma-separated island field into references: "EU-005, eu-120" becomes two IOTA
// references with upper-case codes. The field is removed even if it holds no code.
void move_island_field(Qso& qso, const std::string& name, Side side) {
    auto it = qso.fields.find(name);
    if (it == qso.fields.end()) return;
    // Taken out before the erase destroys the entry; rest points into this string from here on.
    const std::string value = std::move(it->second);
    qso.fields.erase(it);
    std::string_view rest = value;
    while (true) {
        const auto comma = rest.find(',');
        const std::string_view piece = text::trim(rest.substr(0, comma));
        if (!piece.empty()) {
            Reference ref{"IOTA", text::to_upper(piece), side};
            // Equality includes the side, so one island may stand once as remote and once as
            // local.
            if (std::find(qso.references.begin(), qso.references.end(), ref) == qso.references.end())
                qso.references.push_back(std::move(ref));
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace

// Orders by program, then code, then side, comparing bytes, so case matters.
bool reference_less(const Reference& a, const Reference& b) noexcept {
    if (const int c = a.program.compare(b.program); c != 0) return c < 0;
    if (const int c = a.code.compare(b.code); c != 0) return c < 0;
    // remote sorts before local
    return a.side == Side::remote && b.side == Side::local;
}

// The islands must be moved before the sort, or they would stay at the end. A second run changes
// nothing more.
void normalize_qso(Qso& qso) {
    move_island_field(qso, "IOTA", Side::remote);
    move_island_field(qso, "MY_IOTA", Side::local);
    std::stable_sort(qso.references.begin(), qso.references.end(), reference_less);
}

// Only hints to the processor, with no effect on results. Ask for record, then lists, then texts:
// each stage reads pointers held in the memory the stage before it fetched.
void prefetch_qso(const Qso& qso, QsoPart part) noexcept {
    const auto ask = [](const void* p, std::size_t bytes) {
        for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(static_cast<const char*>(p) + at);
    };
    switch (part) {
        case QsoPart::record: ask(&qso, sizeof qso); break;
        case QsoPart::lists:
            // The record's own texts past the short-string room lie apart
            // too; the start is read by nearly every pass.
            __builtin_prefetch(qso.start_utc.data());
            if (qso.end_utc) __builtin_prefetch(qso.end_utc->data());
            if (!qso.comment.empty()) __builtin_prefetch(qso.comment.data());
            // Treats the entries as one contiguous block; the emptiness test is needed because
            // begin() of an empty container may not be dereferenced.
            if (!qso.fields.empty()) ask(&*qso.fields.begin(), qso.fields.size() * sizeof(*qso.fields.begin()));
            if (!qso.references.empty()) ask(qso.references.data(), qso.references.size() * sizeof(Reference));
            break;
        case QsoPart::texts:
            for (const auto& [name, value] : qso.fields) __builtin_prefetch(value.data());
            for (const auto& r : qso.references) __builtin_prefetch(r.code.data());
            break;
    }
}

// The view points into the contact, so it must not outlive the field. Empty means absent in a
// validated contact, where no field value is empty.
std::string_view extra_field(const Qso& qso, std::string_view name) {
    const auto it = qso.fields.find(name);
    return it == qso.fields.end() ? std::string_view{} : std::string_view(it->second);
}

bool is_adif_field_name(std::string_view s) noexcept {
    if (s.empty() || s.size() > 64) return false;
    return all_bytes_of(s, kNameByte);
}

std::expected<void, Error> validate_qso(const Qso& qso) {
    if (auto start = validate_qso_start(qso); !start) return std::unexpected(std::move(start.error()));
    return {};
}

std::expected<UtcTime, Error> validate_qso_start(const Qso& qso) {
    const auto swl = qso.fields.find(std::string_view("SWL"));
    // Only the exact text "Y" counts. It allows hyphens in the station's and operator's callsigns,
    // but not in the call heard.
    const bool listening_report = swl != qso.fields.end() && swl->second == "Y";

    if (!valid_callsign(qso.station_callsign, listening_report) || !valid_callsign(qso.call, false) ||
        !valid_callsign(qso.operator_, listening_report))
        return fail(kCallsignMessage);

    const auto start = parse_utc(qso.start_utc, "start_utc must end in Z");
    if (!start) return std::unexpected(start.error());

    if (qso.band.empty() || qso.band.size() > 16) return fail("invalid band");
    if (qso.mode.empty() || qso.mode.size() > 32) return fail("invalid mode");
    if (qso.comment.size() > 4096 || qso.references.size() > 32) return fail("QSO exceeds limits");
    // The frequency is optional, but zero may not stand for an unknown one.
    if (qso.frequency_hz && (*qso.frequency_hz == 0 || *qso.frequency_hz > kMaxFrequencyHz))
        return fail("invalid frequency");
    if (qso.submode.size() > 32) return fail("invalid submode");
    if (qso.rst_sent.size() > 32 || qso.rst_rcvd.size() > 32) return fail("invalid signal report");
    if (!qso.gridsquare.empty() && !is_grid_locator(qso.gridsquare)) return fail("invalid grid locator");
    if (!qso.my_gridsquare.empty() && !is_grid_locator(qso.my_gridsquare)) return fail("invalid grid locator");

    if (qso.end_utc) {
        const auto end = parse_utc(*qso.end_utc, "end_utc must end in Z");
        if (!end) return std::unexpected(end.error());
        // Equal times pass, so a contact may start and end at the same instant.
        if (*end < *start) return fail("QSO cannot end before it starts");
    }

    if (qso.fields.size() > 128) return fail("too many extra fields");
    for (const auto& [name, value] : qso.fields) {
        if (!is_adif_field_name(name)) return fail("extra field names must be ADIF names: uppercase, digits or _");
        // The first letter tells most names apart before their bytes are compared.
        if (std::any_of(kReservedNames.begin(), kReservedNames.end(),
                        [&](std::string_view r) { return r.front() == name.front() && r == name; }))
            return std::unexpected(
                Error(name + " is already a field of this record; it cannot also be an extra field"));
        if (!valid_field_value(value)) return std::unexpected(Error("invalid value for extra field " + name));
    }

    for (auto it = qso.references.begin(); it != qso.references.end(); ++it) {
        if (it->program.empty() || it->program.size() > 128 || it->code.empty() || it->code.size() > 128)
            return fail("invalid reference");
        // Searches only the entries before this one, so a repeat is found at its second occurrence
        // whether or not the list is sorted.
        if (std::find(qso.references.begin(), it, *it) != it) return fail("duplicate reference");
    }
    return *start;
}

// Packs the first bytes so that comparing keys word by word orders starts as comparing their bytes
// would. Shorter texts are padded with zeros; texts that agree over the key's whole length get
// equal keys.
StartKey start_sort_key(std::string_view start) noexcept {
    std::array<unsigned char, sizeof(StartKey)> bytes{};
    std::memcpy(bytes.data(), start.data(), std::min(start.size(), bytes.size()));
    StartKey key{};
    for (std::size_t k = 0; k < key.size(); ++k) {
        std::uint64_t word = 0;
        // The first byte goes to the top of the word on any processor: "2024" alone gives
        // 0x3230323400000000.
        for (std::size_t i = 0; i < 8; ++i) word = (word << 8) | bytes[8 * k + i];
        key[k] = word;
    }
    return key;
}

}  // namespace korvale::model
