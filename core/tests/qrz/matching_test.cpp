// The finders over one side's indexes, and the re-check of QRZ-only entries
// before an import.
#include "qrz/matching.hpp"

#include <gtest/gtest.h>

#include "qrz/support/contacts.hpp"

namespace korvale::qrz {
namespace {

using testing::qso;

// Indexes a list of contacts in two ways and asks three finders for the element closest to a
// probe. The minute index serves the near search and the call index, grouped by base call, serves
// the 15-minute and same-day searches. A Candidate holds the element's position in the list and
// its signed distance in minutes, element minus probe. The last test runs local contacts and QRZ
// entries through the re-check built on the same rules.
struct Indexed {
    // The parameter hides the member and has been moved from, so the index must be built from
    // this->list.
    explicit Indexed(std::vector<model::Qso> list) : list(std::move(list)) { qrz_index(this->list, minutes, calls); }
    std::vector<model::Qso> list;
    MinuteIndex minutes;
    CallIndex calls;
};

TEST(QrzMatching, FindersChooseTheClosestWithinTheirBounds) {
    struct Case {
        const char* name;
        std::vector<model::Qso> list;
        model::Qso probe;
        // The near search compares stripped calls, the other two base calls within a group. So
        // DL/N0CALL and N0CALL/P meet in the group but are not near, although they are two minutes
        // apart.
        std::optional<Candidate> near, within, same_day;
    };
    const model::Qso noon = qso("2024-05-01T12:00:00Z");
    // A start at 11:56 against noon gives -4 and beats +5. At equal distance, +3 and -3, the lower
    // list position wins, not the earlier time. From 23:55 to 00:05 is 10 minutes, inside the
    // 15-minute bound but on another day. A trailing space in the station is ignored by the near
    // search and kept by the group.
    const Case cases[] = {
        {"closest of two",
         {qso("2024-05-01T12:05:00Z"), qso("2024-05-01T11:56:00Z")},
         noon,
         Candidate{1, -4},
         Candidate{1, -4},
         Candidate{1, -4}},
        {"a tie keeps the earlier",
         {qso("2024-05-01T12:03:00Z"), qso("2024-05-01T11:57:00Z")},
         noon,
         Candidate{0, 3},
         Candidate{0, 3},
         Candidate{0, 3}},
        {"six minutes", {qso("2024-05-01T12:06:00Z")}, noon, std::nullopt, Candidate{0, 6}, Candidate{0, 6}},
        {"sixteen minutes", {qso("2024-05-01T12:16:00Z")}, noon, std::nullopt, std::nullopt, Candidate{0, 16}},
        {"across midnight",
         {qso("2024-05-02T00:05:00Z")},
         qso("2024-05-01T23:55:00Z"),
         std::nullopt,
         Candidate{0, 10},
         std::nullopt},
        {"a prefix meets a suffix only in the group",
         {qso("2024-05-01T12:02:00Z", "DL/N0CALL")},
         qso("2024-05-01T12:00:00Z", "N0CALL/P"),
         std::nullopt,
         Candidate{0, 2},
         Candidate{0, 2}},
        {"a call written loosely meets a portable probe by its stripped call",
         {qso("2024-05-01T12:01:00Z", " n0call")},
         qso("2024-05-01T12:00:00Z", "N0CALL/P"),
         Candidate{0, 1},
         Candidate{0, 1},
         Candidate{0, 1}},
        {"a portable call meets a probe written loosely",
         {qso("2024-05-01T12:01:00Z", "N0CALL/P")},
         qso("2024-05-01T12:00:00Z", "n0call "),
         Candidate{0, 1},
         Candidate{0, 1},
         Candidate{0, 1}},
        {"a suffix longer than the call keeps the call its own match",
         {qso("2024-05-01T12:01:00Z", "ABC")},
         qso("2024-05-01T12:00:00Z", "ABC/QRPP"),
         Candidate{0, 1},
         std::nullopt,
         std::nullopt},
        {"a prefixed call meets its base call only in the group",
         {qso("2024-05-01T12:01:00Z", "N0CALL")},
         qso("2024-05-01T12:00:00Z", "DL/N0CALL"),
         std::nullopt,
         Candidate{0, 1},
         Candidate{0, 1}},
        {"another band",
         {qso("2024-05-01T12:01:00Z", "N0CALL", "40m")},
         noon,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"another station",
         {qso("2024-05-01T12:00:00Z", "N0CALL", "20m", "CW", "SP5BBB")},
         noon,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"a station with a trailing space meets only in the window",
         {qso("2024-05-01T12:01:00Z", "N0CALL", "20m", "CW", "SP5AAA ")},
         noon,
         Candidate{0, 1},
         std::nullopt,
         std::nullopt},
        {"an unreadable probe", {noon}, qso("2024-05-01 noon"), std::nullopt, std::nullopt, std::nullopt},
        {"an unreadable element keeps its position",
         {qso("noon"), qso("2024-05-01T12:01:00Z")},
         noon,
         Candidate{1, 1},
         Candidate{1, 1},
         Candidate{1, 1}},
    };
    for (const Case& c : cases) {
        const Indexed idx(c.list);
        EXPECT_EQ(qrz_find_near(idx.minutes, c.probe), c.near) << c.name;
        EXPECT_EQ(qrz_find_within_15_minutes(idx.calls, c.probe), c.within) << c.name;
        EXPECT_EQ(qrz_find_same_day(idx.calls, c.probe), c.same_day) << c.name;
        // Kept to the keys of this probe, among others', the index answers alike.
        std::vector<model::Qso> list = c.list;
        // This contact shifts the others by one position and shares no key with a probe.
        list.insert(list.begin(), qso("2024-05-01T12:00:00Z", "W1AW"));
        const std::vector<model::Qso> probes{qso("2024-05-01T12:00:00Z", "K1ABC"), c.probe};
        MinuteIndex minutes;
        CallIndex calls;
        // Restricting the index to the probes' keys drops elements but does not renumber them, so
        // positions still refer to the full list.
        qrz_index(list, minutes, calls, qrz_probe_keys(probes));
        const auto shifted = [](std::optional<Candidate> found) {
            if (found) ++found->position;
            return found;
        };
        EXPECT_EQ(qrz_find_near(minutes, c.probe), shifted(c.near)) << c.name;
        EXPECT_EQ(qrz_find_within_15_minutes(calls, c.probe), shifted(c.within)) << c.name;
        EXPECT_EQ(qrz_find_same_day(calls, c.probe), shifted(c.same_day)) << c.name;
        // W1AW is in the list at this very minute, so finding nothing shows that it was left out
        // of the index.
        EXPECT_FALSE(qrz_find_near(minutes, list.front())) << c.name;
    }
}

TEST(QrzMatching, UnreadableElementsStayOutOfTheIndexes) {
    const Indexed idx({qso("noon")});
    // Without a readable start there is no minute to file the contact under, and no empty group is
    // left behind either.
    EXPECT_TRUE(idx.minutes.keys.empty());
    EXPECT_TRUE(idx.calls.groups.empty());
}

TEST(QrzMatching, ReCheckKeepsOnlyUnplacedEntriesOncePerKey) {
    const std::vector<model::Qso> local{qso("2024-05-01T12:00:00Z"), qso("2024-05-03T08:00:00Z", "K1ABC")};
    const std::vector<QrzEntry> entries{
        qso("2024-06-01T10:00:00Z", "W1AW"),           // kept
        qso("2024-06-01T10:00:30Z", "W1AW"),           // the same key again
        qso("2024-05-01T12:20:00Z"),                   // same day as a local contact
        qso("2024-05-01T12:20:00Z", "N0CALL", "40m"),  // another band: kept
        qso("2024-05-03T08:04:00Z", "K1ABC"),          // near
        qso("unreadable", "G4XYZ"),                    // no finder places it
    };
    // Entries keep their order, and the first of two with one contact key stays: 10:00:00 and
    // 10:00:30 share a minute. The 12:20 entry is beyond 15 minutes of its local contact but is
    // dropped for the same day.
    const auto kept = qrz_unplaced_entries(local, entries);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].start_utc, "2024-06-01T10:00:00Z");
    EXPECT_EQ(kept[1].band, "40m");
    EXPECT_EQ(kept[2].call, "G4XYZ");
}

}  // namespace
}  // namespace korvale::qrz
