/*
 * Turns contact fields into comparable keys, either as structs of strings or as one encoded text
 * in which each part follows its four-byte length. The put_ helpers write a part at a pointer and
 * return its end; write_key gives them room at the end of the caller's string and cuts it to what
 * was written. The struct and encoded forms must normalise alike, because the same contact has to
 * give the same key by either route. Start times are handled in two ways, as a plain text prefix
 * for keys and as a parsed time for arithmetic.
 */
#include "qrz/keys.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/text.hpp"
#include "base/time.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"

namespace korvale::qrz {

using namespace text;
namespace {

bool is_portable_suffix(std::string_view s) noexcept {
    return s == "A" || s == "M" || s == "P" || s == "QRP" || s == "QRPP";
}

// True for a UTF-8 byte of the form 10xxxxxx, which continues a character and cannot begin one.
bool is_continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A key is made for every contact and every entry of a check, so its parts
// are written straight into room made once for the whole key: a string
// grown part by part, or a character at a time, costs more than the parts.
// Every part stands behind its length.

char* put_length(char* at, std::size_t n) noexcept {
    // Copied with memcpy because a part may begin at any address, aligned or not. The bytes are in
    // the machine's own order, so part_length must read them the same way.
    const auto length = static_cast<std::uint32_t>(n);
    std::memcpy(at, &length, sizeof length);
    return at + sizeof length;
}

char* put_part(char* p, std::string_view s, AsciiCase fold = AsciiCase::as_is) noexcept {
    return copy_ascii_case(s, fold, put_length(p, s.size()));
}

// The band as every comparison of bands takes it (model::band_key).
char* put_band(char* p, std::string_view band) noexcept {
    // The band is written first and its length filled in afterwards, since normalising may make it
    // shorter than the input.
    char* const end = model::copy_band_key(band, p + sizeof(std::uint32_t));
    put_length(p, static_cast<std::size_t>(end - p) - sizeof(std::uint32_t));
    return end;
}

// A slash starts a suffix only after a first segment, so "/P" loses its P
// and "P/" stays.
char* put_stripped_call(char* p, std::string_view call) noexcept {
    char* const length = p;
    char* const begin = p + sizeof(std::uint32_t);
    char* end = copy_ascii_case(trim(call), AsciiCase::upper, begin);
    // Suffixes come off one at a time from the right: N0CALL/P/M loses /M, then /P, and ends as
    // N0CALL with a length of 6. A call such as N0CALL/7 stops at once, as 7 is not in the list.
    for (;;) {
        const std::string_view s(begin, static_cast<std::size_t>(end - begin));
        const auto slash = s.rfind('/');
        if (slash == std::string_view::npos || !is_portable_suffix(s.substr(slash + 1))) break;
        end = begin + slash;
    }
    put_length(length, static_cast<std::size_t>(end - begin));
    return end;
}

// The text the mode key is made of, and whether it is folded.
std::pair<std::string_view, AsciiCase> mode_key_source(const model::Qso& qso) noexcept {
    const std::string_view mode = trim(qso.mode);
    // The sideband modes are settled before the submode is looked at, so mode SSB with submode USB
    // and mode LSB without one share a key. For other modes the submode wins: MFSK with ft4 gives
    // FT4. A submode of blanks counts as unset.
    if (ascii_iequals(mode, "SSB") || ascii_iequals(mode, "USB") || ascii_iequals(mode, "LSB"))
        return {"SSB", AsciiCase::as_is};
    const std::string_view submode = trim(qso.submode);
    return {submode.empty() ? mode : submode, AsciiCase::upper};
}

char* put_mode_key(char* p, const model::Qso& qso) noexcept {
    const auto [text, fold] = mode_key_source(qso);
    return put_part(p, text, fold);
}

constexpr std::size_t kModeKeyRoom = sizeof(std::uint32_t) + 3;

// Room for `parts` parts of at most `bytes` bytes in all.
constexpr std::size_t key_room(std::size_t parts, std::size_t bytes) noexcept {
    return parts * sizeof(std::uint32_t) + bytes;
}

// Appends, leaving the bytes already in out untouched. room is an upper bound that write must not
// pass, as nothing checks it; the end pointer write returns sets the final size, so unused room
// disappears.
template <class Write>
void write_key(std::string& out, std::size_t room, Write&& write) {
    const std::size_t at = out.size();
    out.resize_and_overwrite(
        at + room, [&](char* base, std::size_t) { return static_cast<std::size_t>(write(base + at) - base); });
}

// Only one of mode and submode is ever written, so the longer of the two bounds the part.
std::size_t mode_key_room(const model::Qso& qso) noexcept {
    return kModeKeyRoom + std::max(qso.mode.size(), qso.submode.size());
}

std::uint32_t part_length(std::string_view s, std::size_t at) noexcept {
    std::uint32_t n = 0;
    std::memcpy(&n, s.data() + at, sizeof n);
    return n;
}

}  // namespace

std::string qrz_strip_call_suffix(std::string_view call) {
    std::string out;
    write_key(out, key_room(1, call.size()), [&](char* p) { return put_stripped_call(p, call); });
    // Drops the length that put_stripped_call wrote in front, leaving the bare call.
    return out.substr(sizeof(std::uint32_t));
}

std::string qrz_mode_key(const model::Qso& qso) {
    const auto [text, fold] = mode_key_source(qso);
    std::string out(text.size(), '\0');
    copy_ascii_case(text, fold, out.data());
    return out;
}

void append_contact_key(std::string& out, const model::Qso& qso) {
    const std::string_view minute = qrz_minute_text(qso.start_utc);
    // Four parts are counted here and the fifth, the mode, in mode_key_room. Sizes before trimming
    // suffice, because trimming and suffix removal only shorten a part.
    const std::size_t room =
        key_room(4, qso.station_callsign.size() + qso.call.size() + qso.band.size() + minute.size()) +
        mode_key_room(qso);
    write_key(out, room, [&](char* p) {
        p = put_part(p, qso.station_callsign, AsciiCase::upper);
        p = put_stripped_call(p, qso.call);
        p = put_band(p, qso.band);
        p = put_mode_key(p, qso);
        return put_part(p, minute);
    });
}

// Takes the parts as they stand, without folding, so the key must already be normalised as
// qrz_contact_key does it. The part order has to match the overload above, or equal contacts would
// encode differently.
void append_contact_key(std::string& out, const ContactKey& key) {
    const std::size_t room =
        key_room(5, key.station.size() + key.call.size() + key.band.size() + key.mode.size() + key.minute.size());
    write_key(out, room, [&](char* p) {
        for (const std::string* part : {&key.station, &key.call, &key.band, &key.mode, &key.minute})
            p = put_part(p, *part);
        return p;
    });
}

void append_match_key(std::string& out, const model::Qso& qso) {
    write_key(out, key_room(2, qso.station_callsign.size() + qso.call.size()), [&](char* p) {
        p = put_part(p, trim(qso.station_callsign), AsciiCase::upper);
        return put_stripped_call(p, qso.call);
    });
    // Written by the same function that makes the key of band and mode alone, so the tail of a
    // match key equals that key byte for byte. match_key_band_mode relies on this.
    append_band_mode_key(out, qso);
}

// Groups by station and base callsign, leaving out band, mode and time. The station is folded but
// not trimmed here, unlike in the match key.
void append_call_group_key(std::string& out, const model::Qso& qso) {
    const std::string base = model::base_callsign(qso.call);
    write_key(out, key_room(2, qso.station_callsign.size() + base.size()), [&](char* p) {
        p = put_part(p, qso.station_callsign, AsciiCase::upper);
        return put_part(p, base);
    });
}

void append_band_mode_key(std::string& out, const model::Qso& qso) {
    write_key(out, key_room(1, qso.band.size()) + mode_key_room(qso), [&](char* p) {
        p = put_band(p, qso.band);
        return put_mode_key(p, qso);
    });
}

std::string_view match_key_band_mode(std::string_view match_key) noexcept {
    std::size_t at = 0;
    // Skips station and call by their lengths: with 6 and 5 bytes, at goes to 10 and then 19,
    // where the band's length begins. The input must be a whole encoded match key.
    for (int part = 0; part < 2; ++part) at += sizeof(std::uint32_t) + part_length(match_key, at);
    return match_key.substr(at);
}

// Comparing the encoded texts directly would let the lengths decide: part AB sorts before B,
// though its length is greater. The first differing part settles the order; if all shared parts
// agree, the key with fewer parts comes first, and equal keys give false.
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

// Unlike the mode key this keeps mode and submode both, so SSB with USB reads "SSB USB" and not
// SSB.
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
    // A start written YYYY-MM-DDTHH:MM:SSZ keeps its first 16 bytes and loses :SSZ. The text is
    // not parsed, so any start that is too short, or would be cut inside a character, gives the
    // same empty minute.
    if (start_utc.size() < 16 || (start_utc.size() > 16 && is_continuation(start_utc[16]))) return {};
    return start_utc.substr(0, 16);
}

MatchKey qrz_match_key(const model::Qso& qso) {
    return {ascii_upper(trim(qso.station_callsign)), qrz_strip_call_suffix(qso.call), model::band_key(qso.band),
            qrz_mode_key(qso)};
}

ContactKey qrz_contact_key(const model::Qso& qso) {
    return {ascii_upper(qso.station_callsign), qrz_strip_call_suffix(qso.call), model::band_key(qso.band),
            qrz_mode_key(qso), std::string(qrz_minute_text(qso.start_utc))};
}

// Has to apply the same rule to each part as qrz_contact_key; a change to one without the other
// would make this test and the key sets disagree.
bool qrz_same_contact(const model::Qso& a, const model::Qso& b) {
    return ascii_iequals(a.station_callsign, b.station_callsign) &&
           qrz_strip_call_suffix(a.call) == qrz_strip_call_suffix(b.call) && model::same_band(a.band, b.band) &&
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
    // Second 119 falls in minute 1; before the epoch, second -30 falls in minute 0 along with
    // second 30.
    return *seconds / 60;
}

std::optional<std::string> qrz_date_value(std::optional<std::string_view> value) {
    if (!value) return std::nullopt;
    const std::string_view trimmed = trim(*value);
    if (!parse_date(trimmed)) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace korvale::qrz
