#pragma once
// UTC timestamps and RFC 3339 text.
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace korvale {

// A point in time: seconds since 1970-01-01T00:00:00Z and a nanosecond part.
// During a leap second (written ":60") seconds stay on :59 and nanos runs
// from 1,000,000,000 to 1,999,999,999, so order and formatting still work.
struct UtcTime {
    std::int64_t seconds = 0;
    std::uint32_t nanos = 0;
    auto operator<=>(const UtcTime&) const = default;
};

// A parsed RFC 3339 date-time: the instant and the offset it was written with.
struct DateTime {
    UtcTime utc;
    std::int32_t offset_seconds = 0;
    bool operator==(const DateTime&) const = default;
};

// Accepts YYYY-MM-DD, then "T", "t" or one space, then HH:MM:SS, an optional
// fraction ("." and one or more digits, the first nine kept), and an offset:
// "Z", "z", "UTC" in any case, or +HH:MM / -HH:MM. Field ranges are judged
// after the whole text has been read; a leap second ":60" is accepted.
// Refusals carry one of the parser's seven texts:
// "input contains invalid characters", "premature end of input",
// "trailing input", "input is out of range",
// "no possible date and time matching input",
// "input is not enough for unique date and time",
// "bad or unsupported format string".
// The accepted and refused forms are pinned in core/tests/base/time_test.cpp.
std::expected<DateTime, std::string> parse_rfc3339(std::string_view s);

// "2024-05-01T12:00:00Z"
std::string format_rfc3339_seconds_z(UtcTime t);
// "2024-05-01T12:00:00.250Z"
std::string format_rfc3339_millis_z(UtcTime t);
// "2024-05-01T12:00:00+00:00" with 0, 3, 6 or 9 fraction digits.
std::string format_rfc3339_offset(UtcTime t, int fraction_digits = 0);

// %Y-%m-%d
struct Date {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    auto operator<=>(const Date&) const = default;
};
std::string format_date(Date d);
std::string format_date(UtcTime t);
std::expected<Date, std::string> parse_date(std::string_view s);  // same texts as parse_rfc3339
Date date_of(UtcTime t);

// Civil calendar arithmetic (proleptic Gregorian).
std::int64_t days_from_civil(int year, unsigned month, unsigned day) noexcept;
Date civil_from_days(std::int64_t days) noexcept;

class Clock {
public:
    virtual ~Clock() = default;
    virtual UtcTime now() const = 0;
};
// The real clock.
const Clock& system_clock();
// A clock that tests set by hand.
class FixedClock final : public Clock {
public:
    explicit FixedClock(UtcTime t) : t_(t) {}
    UtcTime now() const override { return t_; }
    void set(UtcTime t) { t_ = t; }
    void advance_seconds(std::int64_t s) { t_.seconds += s; }

private:
    UtcTime t_;
};

}  // namespace korvale
