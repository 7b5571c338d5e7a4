// The blank draft of an outing and the test that lets an outing finish.
#include <gtest/gtest.h>

#include "field/records.hpp"

namespace korvale::field {
namespace {

TEST(FieldRecords, ABlankDraftTakesTheReportsOfItsMode) {
    // The lower-case fm shows that the mode's case does not matter. A mode that is not voice, or
    // none at all, takes the three-digit report.
    const struct {
        const char* mode;
        const char* report;
    } cases[] = {{"SSB", "59"}, {"fm", "59"}, {"CW", "599"}, {"FT8", "599"}, {"", "599"}};
    const Uuid activation = new_uuid_v4();
    for (const auto& c : cases) {
        model::Operating op;
        op.mode = c.mode;
        const model::Draft d = new_field_entry(activation, op);
        EXPECT_EQ(d.entry.rst_sent, c.report) << c.mode;
        EXPECT_EQ(d.entry.rst_rcvd, c.report) << c.mode;
        EXPECT_EQ(d.revision, 0u);
        EXPECT_EQ(d.activation_id, activation);
        EXPECT_TRUE(entry_blank_apart_from_reports(d.entry));
    }
    EXPECT_NE(new_field_entry(activation, {}).id, new_field_entry(activation, {}).id);
}

TEST(FieldRecords, OnlyTheReportsMayHoldSomethingWhenAnOutingFinishes) {
    // Both reports are filled with values other than the defaults, so they may hold anything. Each
    // case then changes one more thing.
    const auto with = [](auto change) {
        model::Entry e;
        e.rst_sent = "57";
        e.rst_rcvd = "44";
        change(e);
        return entry_blank_apart_from_reports(e);
    };
    EXPECT_TRUE(with([](model::Entry&) {}));
    // A member that is set counts as holding something even when its text is empty, and so does a
    // named field with an empty value.
    EXPECT_FALSE(with([](model::Entry& e) { e.mode = ""; }));
    EXPECT_FALSE(with([](model::Entry& e) { e.start_utc = ""; }));
    EXPECT_FALSE(with([](model::Entry& e) { e.fields["NAME"] = ""; }));
    EXPECT_FALSE(with([](model::Entry& e) { e.remote_references.push_back({}); }));
    EXPECT_FALSE(with([](model::Entry& e) { e.qth = " "; }));
}

TEST(FieldRecords, TheClockTextsAreWholeUtcSeconds) {
    // The clock stands one millisecond before the next second. The fraction is cut off, not
    // rounded, so the text stays at 10:00:00.
    const FixedClock clock(UtcTime{1'714'557'600, 999'000'000});
    EXPECT_EQ(field_now_timestamp(clock), "2024-05-01T10:00:00Z");
    EXPECT_EQ(field_today(clock), "2024-05-01");
}

}  // namespace
}  // namespace korvale::field
