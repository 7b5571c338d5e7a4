#pragma once
// Runs of nearby days that one QRZ fetch covers: chosen contacts grouped so
// that a window spans at most 32 days and never skips more than 7.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "model/qso.hpp"

namespace korvale::qrz {

struct DayWindow {
    Date first, last;
    std::vector<std::size_t> positions;  // in the order they joined
    bool operator==(const DayWindow&) const = default;
};

// The date of the first ten characters of start_utc; none when they do not
// read as %Y-%m-%d or cut a character.
std::optional<Date> qrz_start_date(std::string_view start_utc);

// The windows of (date, position) pairs, taken in (date, position) order.
std::vector<DayWindow> qrz_day_windows(std::vector<std::pair<Date, std::size_t>> dated);

// The worked station a window's fetch can be narrowed to: the first
// contact's call upper-cased, when it has no "/" and every contact has it
// (ASCII case aside).
std::optional<std::string> qrz_window_callsign(std::span<const model::Qso* const> contacts);

}  // namespace korvale::qrz
