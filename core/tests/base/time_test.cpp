/*
 * Drives the RFC 3339 parser and formatters, the calendar date functions and the clocks, and
 * compares the results with texts and numbers written out by hand. Two tables carry most of the
 * parser's contract: texts that read, with the instant and offset they give, and texts that fail,
 * with the exact message. One test walks each table as it stands, and a third respells the rows
 * that have a "T" separator and demands the same outcome. The tests change no shared state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include "base/time.hpp"

namespace korvale {
namespace {

// Day 19844 since 1970 plus half a day: 19844 * 86400 + 43200 = 1714564800.
constexpr std::int64_t kMay1Noon = 1714564800;  // 2024-05-01T12:00:00Z

// The tests compare these texts in full, so rewording a message in the parser fails them.
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kShort = "premature end of input";
constexpr std::string_view kTrailing = "trailing input";
constexpr std::string_view kRange = "input is out of range";

struct Accepted {
    std::string_view in;
    std::string_view utc;  // the instant, written in UTC with nine digits
    // Seconds east of UTC as the text gave them: +05:30 is 5 * 3600 + 30 * 60 = 19800. The instant
    // beside it already has the offset taken off, so 12:00 becomes 06:30.
    std::int32_t offset;
};
// The move to UTC may leave the four-digit years: 9999-12-31T23:59:59 at -23:59 gains 86340
// seconds and lands in year 10000, printed with a plus sign, while the first midnight of year 0 at
// +01:00 falls back into year -1. Second 60 is taken on an ordinary day as well.
const Accepted kAccepted[] = {
    {"2024-05-01T12:00:00Z", "2024-05-01T12:00:00.000000000+00:00", 0},
    {"2024-05-01t12:00:00z", "2024-05-01T12:00:00.000000000+00:00", 0},
    {"2024-05-01 12:00:00Z", "2024-05-01T12:00:00.000000000+00:00", 0},
    {"2024-05-01 12:00:00.5+05:30", "2024-05-01T06:30:00.500000000+00:00", 19800},
    {"2024-05-01 23:59:60z", "2024-05-01T23:59:60.000000000+00:00", 0},
    {"2024-05-01T12:00:00UTC", "2024-05-01T12:00:00.000000000+00:00", 0},
    {"2024-05-01T12:00:00-00:00", "2024-05-01T12:00:00.000000000+00:00", 0},
    {"2024-05-01T23:59:60Z", "2024-05-01T23:59:60.000000000+00:00", 0},               // leap second
    {"2024-05-01T12:00:00.123456789123Z", "2024-05-01T12:00:00.123456789+00:00", 0},  // extra digits cut
    {"2024-05-01T12:00:00.5+05:30", "2024-05-01T06:30:00.500000000+00:00", 19800},
    {"2024-02-29T00:00:00+23:59", "2024-02-28T00:01:00.000000000+00:00", 86340},
    {"0000-01-01T00:00:00+01:00", "-0001-12-31T23:00:00.000000000+00:00", 3600},
    {"9999-12-31T23:59:59-23:59", "+10000-01-01T23:58:59.000000000+00:00", -86340},
    {"1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999000000+00:00", 0},
    // The stored form, read straight: its edges of day, month and year.
    {"2024-02-29T23:59:59Z", "2024-02-29T23:59:59.000000000+00:00", 0},
    {"1969-12-31T23:59:59Z", "1969-12-31T23:59:59.000000000+00:00", 0},
    {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00.000000000+00:00", 0},
    {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59.000000000+00:00", 0},
};

struct Refused {
    std::string_view in, error;
};
// Rows with two faults pin which one is reported. "2024-02-30T00:00:00Zx" is trailing input
// although February has no day 30, and "2024-13-01T" is short although there is no month 13. The
// offset goes the other way: its range is judged as it is read, so "+01:60x" is out of range
// before the "x" counts.
const Refused kRefused[] = {
    {"", kShort},
    // The space form reads as the "T" form does, cut short or malformed.
    {"2024-05-01 10:00", kShort},
    {"2024-05-01 ", kShort},
    {"2024-05-01 12:00:00", kShort},      // no offset
    {"2024-05-01  12:00:00Z", kInvalid},  // one space only
    {"2024-05-01\t12:00:00Z", kInvalid},  // a space, not any white space
    {"2024-05-01 12:00:00 Z", kInvalid},
    {"2024-05-01 24:00:00Z", kRange},
    {"2024-13-01 xx", kInvalid},
    {"2024-05-01 12:00:00Z ", kTrailing},
    {"2024-05-01_12:00:00Z", kInvalid},
    {"2024-05-01T10:00", kShort},
    {"2024-05-01", kShort},
    {"2024-05-01T12:00:00", kShort},  // no offset
    {"2024-05-01T12:00:00.", kShort},
    {"2024-05-01T12:00:00.Z", kInvalid},
    {"2024-05-01T12:00:00,5Z", kInvalid},
    {"2024-05-01T12:00:00+0100", kInvalid},  // colon required
    {"2024-05-01T12:00:00+01", kShort},
    {"2024-05-01T12:00:00+01:0", kShort},
    {"2024-05-01T12:00:00+01:0x", kInvalid},
    {"2024-05-01T12:00:00+0a:00", kInvalid},
    {"2024-05-01T12:00:00UT", kInvalid},
    {"2024-05-01T12:00:00+24:00", kRange},
    {"2024-05-01T12:00:00+01:60", kRange},
    {"2024-05-01T12:00:00+01:60x", kRange},  // offset range before trailing input
    {"2024-05-01T12:00:00Zx", kTrailing},
    {"2024-05-01T12:00:00Z ", kTrailing},
    {"2024-05-01T12:00:00+01:00:00", kTrailing},
    {" 2024-05-01T12:00:00Z", kInvalid},
    {"24-05-01T12:00:00Z", kInvalid},
    {"202", kShort},
    {"2024-1", kShort},
    {"2024-5-01T12:00:00Z", kInvalid},
    {"20240-05-01T12:00:00Z", kInvalid},
    {"2024-05-01T1:00:00Z", kInvalid},
    {"2024-02-30T00:00:00Z", kRange},
    {"2023-02-29T00:00:00Z", kRange},
    {"2024-13-01T00:00:00Z", kRange},
    {"2024-00-01T00:00:00Z", kRange},
    {"2024-05-32T00:00:00Z", kRange},
    {"2024-05-01T24:00:00Z", kRange},
    {"2024-05-01T23:60:00Z", kRange},
    {"2024-05-01T12:0a:00Z", kInvalid},
    {"2024-05-01T12:00:0-Z", kInvalid},
    {"2024-05-01T23:59:61Z", kRange},
    // Field ranges are judged only after the whole text was read.
    {"2024-13-01Txx", kInvalid},
    {"2024-13-01T", kShort},
    {"2024-02-30T00:00:00Zx", kTrailing},
    {"2024-05-01T12:00:00é", kInvalid},
};

TEST(Rfc3339, ParsesTheAcceptedForms) {
    for (const auto& c : kAccepted) {
        SCOPED_TRACE(std::string(c.in));
        const auto t = parse_rfc3339(c.in);
        // The checks below dereference t, so a failed parse has to leave the test here.
        ASSERT_TRUE(t.has_value()) << t.error();
        EXPECT_EQ(format_rfc3339_offset(t->utc, 9), c.utc);
        EXPECT_EQ(t->offset_seconds, c.offset);
    }
    // Raw seconds are compared as well, since a parser and a formatter that were wrong by the same
    // shift would still agree in the table above.
    EXPECT_EQ(parse_rfc3339("2024-05-01T12:00:00Z")->utc, (UtcTime{kMay1Noon, 0}));
    EXPECT_EQ(parse_rfc3339("1970-01-01T00:00:00Z")->utc, (UtcTime{0, 0}));
}

TEST(Rfc3339, RefusesWithTheParserTexts) {
    for (const auto& c : kRefused) {
        SCOPED_TRACE(std::string(c.in));
        const auto t = parse_rfc3339(c.in);
        ASSERT_FALSE(t.has_value());
        EXPECT_EQ(t.error(), c.error);
    }
}

// Every "T" row of both tables, written with "t" or a space instead, gives
// the same instant or the same text.
TEST(Rfc3339, EverySeparatorReadsAlike) {
    // The date takes bytes 0 to 9, so the separator is byte 10. The text must be longer than that,
    // which has_t makes sure of before a row gets here.
    const auto respelled = [](std::string_view in, char separator) {
        std::string out(in);
        out[10] = separator;
        return out;
    };
    // The size is tested first because rows such as "202" and "2024-05-01" have no byte 10 to look
    // at.
    const auto has_t = [](std::string_view in) { return in.size() > 10 && in[10] == 'T'; };
    for (const char separator : {' ', 't'}) {
        for (const auto& c : kAccepted) {
            if (!has_t(c.in)) continue;
            const std::string in = respelled(c.in, separator);
            SCOPED_TRACE(in);
            const auto t = parse_rfc3339(in);
            ASSERT_TRUE(t.has_value()) << t.error();
            // Compares whole parsed values, so the instant and the offset must both survive the
            // other separator.
            EXPECT_EQ(*t, *parse_rfc3339(c.in));
        }
        for (const auto& c : kRefused) {
            if (!has_t(c.in)) continue;
            const std::string in = respelled(c.in, separator);
            SCOPED_TRACE(in);
            const auto t = parse_rfc3339(in);
            ASSERT_FALSE(t.has_value());
            EXPECT_EQ(t.error(), c.error);
        }
    }
}

// Cut, not rounded: with 999'999'999 nanoseconds, rounding would turn 12:00:00 into 12:00:01 and
// .999 into the next second.
TEST(Rfc3339, FormatsTruncatingFractions) {
    const UtcTime t{kMay1Noon, 999'999'999};
    EXPECT_EQ(format_rfc3339_seconds_z(t), "2024-05-01T12:00:00Z");
    EXPECT_EQ(format_rfc3339_millis_z(t), "2024-05-01T12:00:00.999Z");
    EXPECT_EQ(format_rfc3339_millis_z(UtcTime{kMay1Noon, 250'000'000}), "2024-05-01T12:00:00.250Z");
    const UtcTime u{kMay1Noon, 250'000'000};
    EXPECT_EQ(format_rfc3339_offset(u), "2024-05-01T12:00:00+00:00");
    EXPECT_EQ(format_rfc3339_offset(u, 3), "2024-05-01T12:00:00.250+00:00");
    EXPECT_EQ(format_rfc3339_offset(u, 6), "2024-05-01T12:00:00.250000+00:00");
    EXPECT_EQ(format_rfc3339_offset(u, 9), "2024-05-01T12:00:00.250000000+00:00");
    // Nanoseconds count forward from the second, before 1970 too: -1 s plus 0.5 s is half a second
    // before midnight, hence 23:59:59.500.
    EXPECT_EQ(format_rfc3339_millis_z(UtcTime{-1, 500'000'000}), "1969-12-31T23:59:59.500Z");
}

// A leap second keeps a place of its own between 23:59:59.999 and the next midnight. Were
// 23:59:60.25 carried over to 00:00:00.25, it would sort after that midnight and format_date would
// give the next day.
TEST(Rfc3339, LeapSecondOrdersAndFormats) {
    const auto leap = parse_rfc3339("2016-12-31T23:59:60.25Z")->utc;
    EXPECT_EQ(format_rfc3339_millis_z(leap), "2016-12-31T23:59:60.250Z");
    EXPECT_EQ(format_rfc3339_seconds_z(leap), "2016-12-31T23:59:60Z");
    EXPECT_LT(parse_rfc3339("2016-12-31T23:59:59.999Z")->utc, leap);
    EXPECT_LT(leap, parse_rfc3339("2017-01-01T00:00:00Z")->utc);
    EXPECT_EQ(format_date(leap), "2016-12-31");
}

TEST(Dates, FormatAndParse) {
    EXPECT_EQ(format_date(Date{2024, 5, 1}), "2024-05-01");
    EXPECT_EQ(format_date(UtcTime{-1, 0}), "1969-12-31");
    EXPECT_EQ(format_date(Date{12024, 1, 1}), "+12024-01-01");
    EXPECT_EQ(format_date(Date{-1, 1, 1}), "-0001-01-01");
    EXPECT_EQ(date_of(UtcTime{kMay1Noon, 0}), (Date{2024, 5, 1}));

    struct Case {
        std::string_view in;
        // Empty for a text that must be refused; the error column is looked at in that case alone.
        std::optional<Date> date;
        std::string_view error;
    };
    const Case cases[] = {
        {"2024-05-01", Date{2024, 5, 1}, ""},
        {"2024-02-29", Date{2024, 2, 29}, ""},
        {"2024-5-1", Date{2024, 5, 1}, ""},
        {" 2024- 05- 1", Date{2024, 5, 1}, ""},  // white space may precede each number
        {"-0001-01-01", Date{-1, 1, 1}, ""},
        {"+12024-01-01", Date{12024, 1, 1}, ""},  // only a signed year may pass four digits
        {"+262143-12-31", Date{262143, 12, 31}, ""},
        {"-262144-01-01", Date{-262144, 1, 1}, ""},
        {"+262144-01-01", std::nullopt, "input is out of range"},
        {"-262145-12-31", std::nullopt, "input is out of range"},
        {"12024-01-01", std::nullopt, "input contains invalid characters"},
        {"2024-05-001", std::nullopt, "trailing input"},
        {"2024-02-30", std::nullopt, "input is out of range"},
        {"2024-13-01", std::nullopt, "input is out of range"},
        {"2024-05-01T", std::nullopt, "trailing input"},
        {"2024-05", std::nullopt, "premature end of input"},
        {"2024/05/01", std::nullopt, "input contains invalid characters"},
        {"", std::nullopt, "premature end of input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.in));
        const auto d = parse_date(c.in);
        // Both sides must agree on success first, since the branch below dereferences the expected
        // date whenever d holds one.
        ASSERT_EQ(d.has_value(), c.date.has_value());
        if (d)
            EXPECT_EQ(*d, *c.date);
        else
            EXPECT_EQ(d.error(), c.error);
    }
}

TEST(Dates, CivilArithmeticRoundTrips) {
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    // 30 years of 365 days make 10950, seven leap days from 1972 to 1996 make 10957, and January
    // and February 2000 add 31 + 29.
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    // About 2190 years to each side of 1970, so the walk crosses year 0 and many century years.
    for (std::int64_t d = -800'000; d <= 800'000; d += 97) {
        const Date c = civil_from_days(d);
        ASSERT_EQ(days_from_civil(c.year, c.month, c.day), d);
        // The round trip alone could hide a day 0 or a month 13 if both functions erred in
        // opposite ways.
        ASSERT_GE(c.day, 1u);
        ASSERT_LE(c.month, 12u);
    }
}

TEST(Clocks, FixedClockIsSetByHand) {
    FixedClock clock(UtcTime{100, 5});
    EXPECT_EQ(clock.now(), (UtcTime{100, 5}));
    // Moves the seconds and leaves the 5 nanoseconds as they were.
    clock.advance_seconds(20);
    EXPECT_EQ(clock.now(), (UtcTime{120, 5}));
    clock.set(UtcTime{kMay1Noon, 0});
    const Clock& as_clock = clock;
    EXPECT_EQ(format_rfc3339_seconds_z(as_clock.now()), "2024-05-01T12:00:00Z");
    // A lower bound is all a running clock allows; a machine set to a time before May 2024 fails
    // here.
    EXPECT_GT(system_clock().now().seconds, kMay1Noon);
}

}  // namespace
}  // namespace korvale
