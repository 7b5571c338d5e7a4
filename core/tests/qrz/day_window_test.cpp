// Day windows of chosen contacts, their start dates and the callsign a
// window's fetch narrows to; what the contact list sorts a view by.
#include "qrz/day_window.hpp"

#include <gtest/gtest.h>

#include "qrz/sort_rows.hpp"
#include "qrz/support/contacts.hpp"

namespace korvale::qrz {
namespace {

using testing::id_of;
using testing::qso;

// Each date goes in with its index in the list, so a window's positions can be read straight off
// the test row. The parsed date is dereferenced unchecked, so every date given here must parse.
std::vector<std::vector<std::size_t>> windows_of(const std::vector<std::string>& dates) {
    std::vector<std::pair<Date, std::size_t>> dated;
    for (std::size_t i = 0; i < dates.size(); ++i) dated.emplace_back(*parse_date(dates[i]), i);
    std::vector<std::vector<std::size_t>> out;
    for (const DayWindow& w : qrz_day_windows(dated)) out.push_back(w.positions);
    return out;
}

TEST(QrzDayWindows, SpanAtMost32DaysWithoutAGapOfMoreThanSeven) {
    struct Case {
        std::vector<std::string> dates;
        std::vector<std::vector<std::size_t>> windows;
    };
    // March 5 to March 13 is a gap of 8 days and splits, while March 1 to March 8 is 7 and holds.
    // January 1 to February 1 is 32 days with both ends counted, so February 2, only one day
    // later, opens a new window because of the span alone.
    const Case cases[] = {
        {{"2024-03-01", "2024-03-05", "2024-03-13"}, {{0, 1}, {2}}},
        {{"2024-01-01", "2024-01-05", "2024-01-09", "2024-01-13", "2024-01-17", "2024-01-21", "2024-01-25",
          "2024-01-29", "2024-02-01"},
         {{0, 1, 2, 3, 4, 5, 6, 7, 8}}},
        {{"2024-01-01", "2024-01-05", "2024-01-09", "2024-01-13", "2024-01-17", "2024-01-21", "2024-01-25",
          "2024-01-29", "2024-02-01", "2024-02-02"},
         {{0, 1, 2, 3, 4, 5, 6, 7, 8}, {9}}},
        // taken in date order, then position
        {{"2024-03-13", "2024-03-01", "2024-03-01", "2024-03-08"}, {{1, 2, 3, 0}}},
        {{}, {}},
    };
    // The number of dates differs in every row, so printing it tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(windows_of(c.dates), c.windows) << c.dates.size();
}

TEST(QrzDayWindows, StartDatesAndTheFetchCallsign) {
    EXPECT_EQ(qrz_start_date("2024-05-01T12:00:00Z"), (Date{2024, 5, 1}));
    EXPECT_EQ(qrz_start_date("2024-05-01"), (Date{2024, 5, 1}));
    // Nine characters are one short of a full date.
    EXPECT_EQ(qrz_start_date("2024-05-0"), std::nullopt);
    EXPECT_EQ(qrz_start_date("2024-13-01T12:00:00Z"), std::nullopt);
    // The first ten bytes end inside a two-byte character, so cutting the text at the length of a
    // date must not be taken as enough.
    EXPECT_EQ(qrz_start_date("2024-05-0\xC3\xA9"), std::nullopt);

    const model::Qso a = qso("2024-05-01T12:00:00Z", "k1abc"), b = qso("2024-05-01T12:00:00Z", "K1ABC");
    const model::Qso other = qso("2024-05-01T12:00:00Z", "K1ABD"), portable = qso("2024-05-01T12:00:00Z", "K1ABC/P");
    // The two calls differ only in letter case, so they count as one, and the result is in upper
    // case.
    EXPECT_EQ(qrz_window_callsign(std::vector<const model::Qso*>{&a, &b}), "K1ABC");
    EXPECT_EQ(qrz_window_callsign(std::vector<const model::Qso*>{&a, &other}), std::nullopt);
    // A call with a slash gives no callsign to narrow by, even when it is the only one in the
    // window.
    EXPECT_EQ(qrz_window_callsign(std::vector<const model::Qso*>{&portable}), std::nullopt);
}

TEST(QrzSortRows, SourcesAndStationCounts) {
    model::QsoView live, trashed, forgotten, conflicting;
    live.id = id_of(1);
    live.variants.push_back({{}, {}, model::put_change(qso("2024-05-01T12:00:00Z", "K1ABC"))});
    trashed.id = id_of(2);
    trashed.deleted = true;
    trashed.variants.push_back({{}, {}, model::delete_change()});
    forgotten = trashed;
    forgotten.id = id_of(3);
    conflicting = live;
    conflicting.id = id_of(4);
    conflicting.conflict = true;
    // Id 1 is also the live view's id, under another call: were the map consulted for a live view,
    // B1B would come back instead of K1ABC. Id 3 is left out on purpose.
    const std::map<Uuid, model::Qso> remembered{{id_of(2), qso("2024-04-01T00:00:00Z", "A1A")},
                                                {id_of(1), qso("2024-04-01T00:00:00Z", "B1B")}};
    EXPECT_EQ(sort_source(live, remembered)->call, "K1ABC");  // a live view never asks the trash
    EXPECT_EQ(sort_source(trashed, remembered)->call, "A1A");
    EXPECT_EQ(sort_source(forgotten, remembered), nullptr);
    // The view still carries a contact in its variant, yet the conflict alone leaves it without a
    // source.
    EXPECT_EQ(sort_source(conflicting, {}), nullptr);

    // Pairs come back ordered by callsign, not by count. Callsigns are not trimmed: the one with a
    // leading space keeps its own count of 2 and sorts first, as a space precedes letters.
    EXPECT_EQ(station_count_pairs({{"SP5B", 1}, {"SP5A", 3}, {" SP5A", 2}}),
              (std::vector<std::pair<std::string, std::uint64_t>>{{" SP5A", 2}, {"SP5A", 3}, {"SP5B", 1}}));
}

}  // namespace
}  // namespace korvale::qrz
