#pragma once
// Reading QRZ logbook entries with FETCH, 250 at a time, each page asked
// for after the highest log id of the one before. A fetch accounts for
// every record QRZ announced or fails; nothing of a failed fetch is kept.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/monotonic.hpp"
#include "model/qso.hpp"
#include "qrz/service.hpp"

namespace korvale::qrz {

inline constexpr std::size_t kPageSize = 250;
inline constexpr std::size_t kCheckPageBudget = 2000;
inline constexpr std::size_t kDaysPageBudget = 40;

struct QrzFetchResult {
    std::vector<model::Qso> entries;  // every readable record, in the order QRZ sent them
    // One (CALL or empty text, the reader's reason) per unreadable record.
    std::vector<std::pair<std::string, std::string>> unreadable;
};

struct QrzDayRange {
    std::string first_day;  // as the caller writes it (%Y-%m-%d)
    std::string last_day;
    std::optional<std::string> callsign;  // only records of this contacted callsign
};

// A point on a monotonic clock after which no request is started.
struct QrzDeadline {
    const MonotonicClock* clock = &steady_clock();
    std::int64_t at_ns = 0;
    // now + span on the clock.
    static QrzDeadline in(std::chrono::nanoseconds span, const MonotonicClock& clock = steady_clock());
    bool passed() const { return clock->now_ns() >= at_ns; }
};

// The paging loop. OPTION = prefix + "MAX:250,AFTERLOGID:<after>" [+
// ",STATUS:" + status]. Without a default station callsign every record
// must name its own station and read (strict station mode); with one,
// records that do not read are reported in unreadable. Before each request
// the page budget, then the deadline is tested.
QrzFetchResult qrz_fetch_pages(const QrzLogbookService& service, std::string_view key, std::string_view prefix,
                               std::optional<std::string_view> status,
                               std::optional<std::string_view> default_station_callsign, std::size_t page_budget,
                               const QrzDeadline& deadline);

// The entries of a range of days ("CALL:<c>," when given, then
// "BETWEEN:<first>+<last>,"), STATUS CONFIRMED or ALL, strict station
// mode, at most 40 pages.
std::vector<model::Qso> qrz_fetch_by_days(const QrzLogbookService& service, std::string_view key,
                                          const QrzDayRange& range, bool confirmed, const QrzDeadline& deadline);

}  // namespace korvale::qrz
