#include "base/time.hpp"

#include <ctime>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "base/text.hpp"

namespace korvale {

namespace {

constexpr const char* kOutOfRange = "input is out of range";
constexpr const char* kInvalid = "input contains invalid characters";
constexpr const char* kTooShort = "premature end of input";
constexpr const char* kTooLong = "trailing input";

using Fail = std::unexpected<std::string>;

// A cursor over the input. A number needs at least `min` bytes left, else
// "premature end of input" whatever those bytes are; then its first `min`
// bytes must be digits, else "input contains invalid characters". The cases
// are pinned in core/tests/base/time_test.cpp.
struct Scanner {
    std::string_view s;

    std::expected<std::int64_t, std::string> number(std::size_t min, std::size_t max) {
        if (s.size() < min) return Fail(kTooShort);
        std::int64_t n = 0;
        std::size_t i = 0;
        for (; i < s.size() && i < max; ++i) {
            const char c = s[i];
            if (c < '0' || c > '9') {
                if (i < min) return Fail(kInvalid);
                break;
            }
            if (n > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return Fail(kOutOfRange);
            n = n * 10 + (c - '0');
        }
        s.remove_prefix(i);
        return n;
    }

    std::expected<void, std::string> expect(char c) {
        if (s.empty()) return Fail(kTooShort);
        if (s.front() != c) return Fail(kInvalid);
        s.remove_prefix(1);
        return {};
    }

    // One or more digits; the first nine are kept, the rest skipped.
    std::expected<std::uint32_t, std::string> nanoseconds() {
        const std::size_t before = s.size();
        auto v = number(1, 9);
        if (!v) return Fail(v.error());
        std::size_t digits = before - s.size();
        std::int64_t n = *v;
        for (; digits < 9; ++digits) n *= 10;
        while (!s.empty() && s.front() >= '0' && s.front() <= '9') s.remove_prefix(1);
        return static_cast<std::uint32_t>(n);
    }

    // "Z", "z", "UTC" in any case, or ±HH:MM.
    std::expected<std::int32_t, std::string> offset() {
        if (s.empty()) return Fail(kTooShort);
        const char c = s.front();
        if (c == 'Z' || c == 'z') {
            s.remove_prefix(1);
            return 0;
        }
        if (c == 'U' || c == 'u') {
            if (s.size() >= 3 && (s[1] | 32) == 't' && (s[2] | 32) == 'c') {
                s.remove_prefix(3);
                return 0;
            }
            return Fail(kInvalid);
        }
        bool negative = false;
        if (c == '-')
            negative = true;
        else if (c != '+')
            return Fail(kInvalid);
        s.remove_prefix(1);
        if (s.size() < 2) return Fail(kTooShort);
        if (!is_digit(s[0]) || !is_digit(s[1])) return Fail(kInvalid);
        const int hours = (s[0] - '0') * 10 + (s[1] - '0');
        s.remove_prefix(2);
        if (auto r = expect(':'); !r) return Fail(r.error());
        if (s.size() < 2) return Fail(kTooShort);
        int minutes = 0;
        if (s[0] >= '0' && s[0] <= '5' && is_digit(s[1]))
            minutes = (s[0] - '0') * 10 + (s[1] - '0');
        else if (s[0] >= '6' && s[0] <= '9' && is_digit(s[1]))
            return Fail(kOutOfRange);
        else
            return Fail(kInvalid);
        s.remove_prefix(2);
        const std::int32_t seconds = hours * 3600 + minutes * 60;
        return negative ? -seconds : seconds;
    }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
};

unsigned days_in_month(std::int64_t year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

struct Civil {
    Date date;
    unsigned hour, minute, second;
    std::uint32_t nanos;
};

Civil civil_of(UtcTime t) {
    // A leap second keeps the seconds of :59 and carries 1e9 extra nanoseconds.
    const bool leap = t.nanos >= 1'000'000'000;
    std::int64_t days = t.seconds / 86400;
    std::int64_t rem = t.seconds % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    Civil c{civil_from_days(days), static_cast<unsigned>(rem / 3600), static_cast<unsigned>(rem / 60 % 60),
            static_cast<unsigned>(rem % 60), leap ? t.nanos - 1'000'000'000 : t.nanos};
    if (leap) c.second += 1;
    return c;
}

std::string year_text(int year) {
    if (year >= 0 && year <= 9999) return fmt::format("{:04}", year);
    if (year < 0) return fmt::format("-{:04}", -static_cast<std::int64_t>(year));
    return fmt::format("+{}", year);
}

std::string date_time_text(const Civil& c) {
    return fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}", year_text(c.date.year), c.date.month, c.date.day, c.hour,
                       c.minute, c.second);
}

}  // namespace

std::int64_t days_from_civil(int year, unsigned month, unsigned day) noexcept {
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (static_cast<std::int64_t>(month) + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + static_cast<std::int64_t>(day) - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date civil_from_days(std::int64_t z) noexcept {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return Date{static_cast<int>(y + (m <= 2 ? 1 : 0)), m, d};
}

namespace {

// The form contacts are stored in, "2024-05-01T12:00:00Z", read straight
// when every field is in range; none for anything else, which the scanner
// then reads, or refuses with its texts.
std::optional<DateTime> plain_utc(std::string_view s) {
    if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
        return std::nullopt;
    const auto digits = [&](std::size_t at, std::size_t n, std::int64_t& out) {
        out = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) || !digits(11, 2, hour) ||
        !digits(14, 2, minute) || !digits(17, 2, second))
        return std::nullopt;
    // A leap second goes the scanner's way.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, static_cast<unsigned>(month)) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    const std::int64_t days =
        days_from_civil(static_cast<int>(year), static_cast<unsigned>(month), static_cast<unsigned>(day));
    return DateTime{UtcTime{days * 86400 + hour * 3600 + minute * 60 + second, 0}, 0};
}

}  // namespace

std::expected<DateTime, std::string> parse_rfc3339(std::string_view s) {
    if (const auto plain = plain_utc(s)) return *plain;
    Scanner sc{s};
    // YYYY-MM-DD, then "T", "t" or one space, then HH:MM:SS: each number
    // followed by its separator. Every form reports the same texts, so
    // "2024-05-01 10:00" is cut short just as "2024-05-01T10:00" is.
    static constexpr struct {
        std::size_t width;
        char separator;
    } kFields[] = {{4, '-'}, {2, '-'}, {2, 'T'}, {2, ':'}, {2, ':'}, {2, 0}};
    std::int64_t f[6] = {};
    for (std::size_t i = 0; i < 6; ++i) {
        auto v = sc.number(kFields[i].width, kFields[i].width);
        if (!v) return Fail(v.error());
        f[i] = *v;
        if (kFields[i].separator == 'T') {
            if (sc.s.empty()) return Fail(kTooShort);
            const char c = sc.s.front();
            if (c != 'T' && c != 't' && c != ' ') return Fail(kInvalid);
            sc.s.remove_prefix(1);
        } else if (kFields[i].separator != 0) {
            if (auto r = sc.expect(kFields[i].separator); !r) return Fail(r.error());
        }
    }
    const std::int64_t year = f[0], month = f[1], day = f[2], hour = f[3], minute = f[4], second = f[5];
    std::uint32_t nanos = 0;
    if (!sc.s.empty() && sc.s.front() == '.') {
        sc.s.remove_prefix(1);
        auto n = sc.nanoseconds();
        if (!n) return Fail(n.error());
        nanos = *n;
    }
    auto offset = sc.offset();
    if (!offset) return Fail(offset.error());
    if (*offset <= -86400 || *offset >= 86400) return Fail(kOutOfRange);
    if (!sc.s.empty()) return Fail(kTooLong);
    // Fields are range-checked only once the whole text has been read, so a
    // bad month in a truncated text still reports the truncation.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, static_cast<unsigned>(month)) || hour > 23 ||
        minute > 59 || second > 60)
        return Fail(kOutOfRange);

    std::int64_t sec = second;
    if (sec == 60) {
        sec = 59;
        nanos += 1'000'000'000;
    }
    const std::int64_t local =
        days_from_civil(static_cast<int>(year), static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
        hour * 3600 + minute * 60 + sec;
    return DateTime{UtcTime{local - *offset, nanos}, *offset};
}

std::string format_rfc3339_seconds_z(UtcTime t) { return date_time_text(civil_of(t)) + "Z"; }

std::string format_rfc3339_millis_z(UtcTime t) {
    const Civil c = civil_of(t);
    return fmt::format("{}.{:03}Z", date_time_text(c), c.nanos / 1'000'000);
}

std::string format_rfc3339_offset(UtcTime t, int fraction_digits) {
    const Civil c = civil_of(t);
    std::string out = date_time_text(c);
    // Only whole groups of three digits are written; other counts round up.
    if (fraction_digits > 6)
        out += fmt::format(".{:09}", c.nanos);
    else if (fraction_digits > 3)
        out += fmt::format(".{:06}", c.nanos / 1000);
    else if (fraction_digits > 0)
        out += fmt::format(".{:03}", c.nanos / 1'000'000);
    return out + "+00:00";
}

std::string format_date(Date d) { return fmt::format("{}-{:02}-{:02}", year_text(d.year), d.month, d.day); }
std::string format_date(UtcTime t) { return format_date(date_of(t)); }

Date date_of(UtcTime t) { return civil_of(t).date; }

std::expected<Date, std::string> parse_date(std::string_view s) {
    // %Y-%m-%d, read leniently: white space may precede each number, a
    // signed year takes any number of digits and an unsigned one one to
    // four, month and day take one or two digits. The texts are those of
    // parse_rfc3339; the cases are pinned in the Dates table of
    // core/tests/base/time_test.cpp.
    Scanner sc{s};
    sc.s = text::trim_start(sc.s);
    std::int64_t year = 0;
    if (!sc.s.empty() && (sc.s.front() == '-' || sc.s.front() == '+')) {
        const bool negative = sc.s.front() == '-';
        sc.s.remove_prefix(1);
        auto v = sc.number(1, std::numeric_limits<std::size_t>::max());
        if (!v) return Fail(v.error());
        year = negative ? -*v : *v;
    } else {
        auto v = sc.number(1, 4);
        if (!v) return Fail(v.error());
        year = *v;
    }
    if (year < std::numeric_limits<std::int32_t>::min() || year > std::numeric_limits<std::int32_t>::max())
        return Fail(kOutOfRange);
    if (auto r = sc.expect('-'); !r) return Fail(r.error());
    sc.s = text::trim_start(sc.s);
    auto month = sc.number(1, 2);
    if (!month) return Fail(month.error());
    if (auto r = sc.expect('-'); !r) return Fail(r.error());
    sc.s = text::trim_start(sc.s);
    auto day = sc.number(1, 2);
    if (!day) return Fail(day.error());
    if (!sc.s.empty()) return Fail(kTooLong);
    if (*month < 1 || *month > 12 || *day < 1) return Fail(kOutOfRange);
    // Years run from -262144 to 262143; beyond them "input is out of range".
    if (year < -262144 || year > 262143) return Fail(kOutOfRange);
    if (static_cast<unsigned>(*day) > days_in_month(year, static_cast<unsigned>(*month))) return Fail(kOutOfRange);
    return Date{static_cast<int>(year), static_cast<unsigned>(*month), static_cast<unsigned>(*day)};
}

namespace {

class SystemClock final : public Clock {
public:
    UtcTime now() const override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return UtcTime{static_cast<std::int64_t>(ts.tv_sec), static_cast<std::uint32_t>(ts.tv_nsec)};
    }
};

}  // namespace

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace korvale
