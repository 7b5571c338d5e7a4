#pragma once
// Readers of the two activator spot lists: the POTA activator list and the
// WWFF spot feed. Each keeps the spots that can be placed in a band, are at
// most an hour old and are not marked QRT; a malformed spot is dropped, and
// only a body that is no JSON array fails the list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "json/value.hpp"
#include "spotting/spot_list.hpp"

namespace korvale::spotting {

// The oldest spot kept is this many seconds old.
inline constexpr std::int64_t kSpotMaxAge = 3600;

// A member read as text: a string trimmed, a number in its JSON decimal
// form, anything else (or no such member, or no object) empty.
std::string json_member_text(const json::Value& value, std::string_view member);

struct AcceptedSpot {
    std::string band;
    std::uint64_t frequency_hz = 0;
    std::int64_t at = 0;
};
std::optional<AcceptedSpot> accept_spot(std::string_view activator, std::optional<std::uint64_t> frequency_hz,
                                        std::optional<std::int64_t> at, std::string_view comment, std::int64_t now);

// Decimal kilohertz as hertz; none unless finite and above zero.
std::optional<std::uint64_t> spot_frequency_hz(std::string_view khz);
// "%Y-%m-%dT%H:%M:%S" with an optional fraction and no zone, as UTC.
std::optional<std::int64_t> parse_pota_spot_time(std::string_view text);
// Whether QRT stands in the text as a word of ASCII letters and digits.
bool mentions_qrt(std::string_view comment);

std::optional<SpotRow> read_pota_spot(const json::Value& spot, std::int64_t now);
std::optional<SpotRow> read_wwff_spot(const json::Value& spot, std::int64_t now);

// Fails with "POTA" / "WWFF" wrapping the JSON reader's error when the body
// is no JSON array.
std::vector<SpotRow> read_pota_spot_list(ByteView body, std::int64_t now);
std::vector<SpotRow> read_wwff_spot_list(ByteView body, std::int64_t now);

// One row per station and frequency, newest first: a row of the same call
// within 1000 Hz of a newer row folds into it.
inline constexpr std::uint64_t kSpotMergeDistanceHz = 1000;
std::vector<SpotRow> merge_spots(const std::vector<std::vector<SpotRow>>& lists);

}  // namespace korvale::spotting
