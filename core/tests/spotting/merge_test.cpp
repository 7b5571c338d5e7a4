/*
 * Checks how merge_spots folds lists of spots, one list per source, into rows ordered newest
 * first. The first test runs a table of inputs and compares a short form of each merged row. The
 * second compares one whole row, so the fields that the short form leaves out are covered too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "spotting/spot_readers.hpp"

namespace korvale::spotting {
namespace {

// The band is fixed at "20m" whatever hz is. The 7'032'000 row in the table below therefore
// carries "20m" as well, and what keeps it apart there is its frequency, not its band text.
SpotRow row(std::string call, std::uint64_t hz, std::int64_t at, std::vector<SpotReference> refs = {},
            std::string place = "", std::string comment = "", std::string mode = "CW") {
    return {std::move(call), hz, "20m", std::move(mode), at, std::move(refs), std::move(place), std::move(comment)};
}

const SpotReference kPark{"POTA", "SP-0123", "Babia Góra"};
const SpotReference kArea{"WWFF", "SPFF-0001", "Babiogórski PN"};

// What one merged row keeps: its call, frequency, time and reference codes.
struct Brief {
    std::string call;
    std::uint64_t hz;
    std::int64_t at;
    std::vector<std::string> codes;
    // The codes are compared as a list, so the order of the references counts, not just which ones
    // are there.
    bool operator==(const Brief&) const = default;
};
// GoogleTest finds this by argument-dependent lookup when a comparison fails. Without it a Brief
// would be printed as raw bytes.
void PrintTo(const Brief& b, std::ostream* os) {
    *os << b.call << " " << b.hz << " @" << b.at << " [";
    for (const auto& c : b.codes) *os << c << " ";
    *os << "]";
}

std::vector<Brief> briefs(const std::vector<SpotRow>& rows) {
    std::vector<Brief> out;
    for (const auto& r : rows) {
        Brief b{r.call, r.frequency_hz, r.at, {}};
        for (const auto& ref : r.references) b.codes.push_back(ref.code);
        out.push_back(b);
    }
    return out;
}

TEST(SpotMerge, FoldsByCallAndDistance) {
    struct Case {
        const char* what;
        std::vector<std::vector<SpotRow>> in;
        std::vector<Brief> out;
    };
    // The limit is inclusive: 14'062'000 and 14'063'000 fold, 14'063'001 does not. In the chain,
    // 14'060'800 lies 800 Hz from the opening row and folds into it; 14'061'600 lies 800 Hz from
    // that folded spot but 1600 Hz from the opener, so it starts a row of its own.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"800 Hz apart: one row, the newer spot's time and frequency",
         {{row("SP9XYZ", 14'062'000, 100, {kPark}), row("SP9XYZ", 14'062'800, 200, {kPark})}},
         {{"SP9XYZ", 14'062'800, 200, {"SP-0123"}}}},
        {"exactly 1000 Hz apart merge",
         {{row("SP9XYZ", 14'062'000, 200), row("SP9XYZ", 14'063'000, 100)}},
         {{"SP9XYZ", 14'062'000, 200, {}}}},
        {"1001 Hz apart stay two",
         {{row("SP9XYZ", 14'062'000, 200), row("SP9XYZ", 14'063'001, 100)}},
         {{"SP9XYZ", 14'062'000, 200, {}}, {"SP9XYZ", 14'063'001, 100, {}}}},
        {"other call, same frequency",
         {{row("SP9XYZ", 14'062'000, 200), row("SP9XY", 14'062'000, 100)}},
         {{"SP9XYZ", 14'062'000, 200, {}}, {"SP9XY", 14'062'000, 100, {}}}},
        {"other band",
         {{row("SP9XYZ", 14'062'000, 200), row("SP9XYZ", 7'032'000, 100)}},
         {{"SP9XYZ", 14'062'000, 200, {}}, {"SP9XYZ", 7'032'000, 100, {}}}},
        {"a chain 800 Hz apart is measured from the row that opened it",
         {{row("A1B", 14'060'000, 300), row("A1B", 14'060'800, 200), row("A1B", 14'061'600, 100)}},
         {{"A1B", 14'060'000, 300, {}}, {"A1B", 14'061'600, 100, {}}}},
        {"newest first across sources; equal times keep the source order",
         {{row("A1B", 14'000'000, 100), row("C1D", 14'100'000, 300)}, {row("E1F", 14'200'000, 100)}},
         {{"C1D", 14'100'000, 300, {}}, {"A1B", 14'000'000, 100, {}}, {"E1F", 14'200'000, 100, {}}}},
        {"the POTA reference first, whichever spot is newer",
         {{row("SP9XYZ", 14'062'000, 100, {kPark})}, {row("SP9XYZ", 14'062'500, 200, {kArea})}},
         {{"SP9XYZ", 14'062'500, 200, {"SP-0123", "SPFF-0001"}}}},
        {"a code met twice is listed once",
         {{row("SP9XYZ", 14'062'000, 200, {kPark}), row("SP9XYZ", 14'062'000, 100, {{"POTA", "SP-0123", "old"}})}},
         {{"SP9XYZ", 14'062'000, 200, {"SP-0123"}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(briefs(merge_spots(c.in)), c.out) << c.what;
}

// Frequency and time come from the spot at 200. Mode, place and comment come from the next newest
// one that has them, at 100, so "SSB" and "PL-MA" win over "CW" and "elsewhere" from 50. The park
// keeps the name it had at 100 too.
TEST(SpotMerge, EmptyFieldsAreFilledFromOlderSpots) {
    // The newest spot is a reverse-beacon one from WWFF: no place, no
    // comment, no mode of its own.
    const auto merged = merge_spots({
        {row("SP9XYZ", 14'062'000, 100, {kPark}, "PL-MA", "tnx 599", "SSB"),
         row("SP9XYZ", 14'062'100, 50, {{"POTA", "SP-0123", "older name"}}, "elsewhere", "older", "CW")},
        {row("SP9XYZ", 14'062'300, 200, {kArea}, "", "", "")},
    });
    // Stops the test here on a wrong count, since merged[0] is read below and must exist.
    ASSERT_EQ(merged.size(), 1u);
    const SpotRow expected{"SP9XYZ", 14'062'300, "20m", "SSB", 200, {kPark, kArea}, "PL-MA", "tnx 599"};
    EXPECT_EQ(merged[0], expected);
}

}  // namespace
}  // namespace korvale::spotting
