#pragma once
// How a QRZ logbook entry and a local contact are paired: the keys built
// from a handful of contact fields, the mode key and the start minute. Pure
// functions of the contact.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "model/qso.hpp"

namespace korvale::qrz {

// A QRZ logbook entry as the matching sees it: the contact its ADIF record
// reads as, the QRZ fields (APP_QRZLOG_*) among its extra fields.
using QrzEntry = model::Qso;

// Pairs to the minute. Parts compare as bytes, in member order.
struct ContactKey {
    std::string station;  // ASCII upper case, not trimmed
    std::string call;     // without portable suffixes
    std::string band;     // model::band_key: trimmed, ASCII lower case
    std::string mode;     // the mode key
    std::string minute;   // YYYY-MM-DDTHH:MM, or empty
    auto operator<=>(const ContactKey&) const = default;
};

// The candidate search within a time window: like ContactKey without the
// minute, with the station trimmed first.
struct MatchKey {
    std::string station;
    std::string call;
    std::string band;
    std::string mode;
    auto operator<=>(const MatchKey&) const = default;
};

namespace detail {
inline std::size_t hash_mix(std::size_t seed, const std::string& s) noexcept {
    return seed ^ (std::hash<std::string>{}(s) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}
}  // namespace detail

struct ContactKeyHash {
    std::size_t operator()(const ContactKey& k) const noexcept {
        std::size_t h = std::hash<std::string>{}(k.station);
        for (const std::string* part : {&k.call, &k.band, &k.mode, &k.minute}) h = detail::hash_mix(h, *part);
        return h;
    }
};
struct MatchKeyHash {
    std::size_t operator()(const MatchKey& k) const noexcept {
        std::size_t h = std::hash<std::string>{}(k.station);
        for (const std::string* part : {&k.call, &k.band, &k.mode}) h = detail::hash_mix(h, *part);
        return h;
    }
};

// Trimmed, ASCII upper case, trailing /A /M /P /QRP /QRPP removed (never the
// first segment): DL/N0CALL/P gives DL/N0CALL.
std::string qrz_strip_call_suffix(std::string_view call);
// SSB, USB and LSB give SSB; else the submode when set; else the mode.
std::string qrz_mode_key(const model::Qso& qso);
// "MFSK FT4", or the mode alone without a submode.
std::string qrz_mode_text(const model::Qso& qso);
MatchKey qrz_match_key(const model::Qso& qso);
ContactKey qrz_contact_key(const model::Qso& qso);
// Whether the two ContactKeys are equal, without building them.
bool qrz_same_contact(const model::Qso& a, const model::Qso& b);
// The minute part of the ContactKey: the first 16 bytes of start_utc when
// they end on a character boundary, else empty.
std::string_view qrz_minute_text(std::string_view start_utc) noexcept;

// Keys as one text each: every part behind its length, so that equal texts
// mean equal keys and a table of many keys needs no string per part.
void append_contact_key(std::string& out, const model::Qso& qso);
void append_contact_key(std::string& out, const ContactKey& key);
void append_match_key(std::string& out, const model::Qso& qso);
void append_call_group_key(std::string& out, const model::Qso& qso);
// The band and mode parts of the MatchKey.
void append_band_mode_key(std::string& out, const model::Qso& qso);
// Those parts within an encoded MatchKey, as append_band_mode_key writes
// them.
std::string_view match_key_band_mode(std::string_view match_key) noexcept;
// Whether encoded key a comes before b in the order of the keys
// themselves: part by part, each part's bytes compared.
bool encoded_key_less(std::string_view a, std::string_view b) noexcept;

// Whole UTC seconds of start_utc read as RFC 3339; none when unreadable.
std::optional<std::int64_t> qrz_start_seconds(const model::Qso& qso);
// Whole minutes since the epoch, truncated toward zero; none when
// start_utc does not read.
std::optional<std::int64_t> qrz_start_minute(const model::Qso& qso);

// The value of a dated reply field, trimmed, when it reads as YYYY-MM-DD.
std::optional<std::string> qrz_date_value(std::optional<std::string_view> value);
template <class Reply>
std::optional<std::string> qrz_date_field(const Reply& reply, std::string_view name) {
    const auto it = reply.find(std::string(name));
    if (it == reply.end()) return std::nullopt;
    return qrz_date_value(std::string_view(it->second));
}

}  // namespace korvale::qrz
