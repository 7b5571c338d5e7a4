/*
 * Groups dated contacts into short runs of days and works out whether one callsign covers a whole
 * group.
 */
#include "qrz/day_window.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace korvale::qrz {

namespace {
std::int64_t day_number(const Date& d) noexcept { return days_from_civil(d.year, d.month, d.day); }
}  // namespace

std::optional<Date> qrz_start_date(std::string_view start_utc) {
    // A byte of the form 10xxxxxx after the tenth continues a UTF-8 character, so cutting there
    // would split it.
    if (start_utc.size() < 10 || (start_utc.size() > 10 && (static_cast<unsigned char>(start_utc[10]) & 0xC0) == 0x80))
        return std::nullopt;
    auto date = parse_date(start_utc.substr(0, 10));
    if (!date) return std::nullopt;
    return *date;
}

std::vector<DayWindow> qrz_day_windows(std::vector<std::pair<Date, std::size_t>> dated) {
    // The loop compares only with the newest window, which works because dates never go backwards.
    std::sort(dated.begin(), dated.end());
    std::vector<DayWindow> windows;
    for (const auto& [date, position] : dated) {
        const std::int64_t day = day_number(date);
        // Both limits are differences of day numbers: days 1, 8, 15, 22 and 29 share a window, but
        // day 36 is 35 past the first and opens another, as day 9 would straight after day 1.
        if (!windows.empty() && day - day_number(windows.back().first) <= 31 &&
            day - day_number(windows.back().last) <= 7) {
            windows.back().last = date;
            windows.back().positions.push_back(position);
        } else {
            windows.push_back(DayWindow{date, date, {position}});
        }
    }
    return windows;
}

std::optional<std::string> qrz_window_callsign(std::span<const model::Qso* const> contacts) {
    if (contacts.empty()) return std::nullopt;
    std::string call = text::ascii_upper(contacts.front()->call);
    if (call.find('/') != std::string::npos) return std::nullopt;
    for (const model::Qso* q : contacts)
        if (q->call.size() != call.size() || !text::ascii_iequals(q->call, call)) return std::nullopt;
    return call;
}

}  // namespace korvale::qrz
