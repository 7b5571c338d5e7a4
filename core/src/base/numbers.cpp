#include "base/numbers.hpp"

#include <cstdint>
#include <limits>

namespace korvale::numbers {

namespace {

// For a well-formed decimal that lies out of range: whether it is too large
// (else too small). The decimal exponent of its first non-zero digit says.
bool overflows(std::string_view s) noexcept {
    std::size_t i = (s.front() == '-' || s.front() == '+') ? 1 : 0;
    std::int64_t first = 0;  // exponent of the first non-zero digit, before the written exponent
    bool seen = false, after_point = false;
    std::int64_t int_digits = 0, leading_fraction_zeros = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            after_point = true;
        } else if (!after_point) {
            if (seen || s[i] != '0') seen = true, ++int_digits;
        } else if (!seen) {
            if (s[i] == '0')
                ++leading_fraction_zeros;
            else
                seen = true;
        }
    }
    first = int_digits > 0 ? int_digits - 1 : -(leading_fraction_zeros + 1);
    std::int64_t exponent = 0;
    if (i < s.size()) {
        ++i;
        const bool negative = i < s.size() && s[i] == '-';
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        for (; i < s.size(); ++i)
            if (exponent < 1'000'000) exponent = exponent * 10 + (s[i] - '0');
        if (negative) exponent = -exponent;
    }
    return first + exponent >= 0;
}

}  // namespace

std::optional<double> parse_double(std::string_view s) noexcept {
    // the character reader takes no '+', and would take "nan(...)"
    if (s.size() > 1 && s.front() == '+' && s[1] != '+' && s[1] != '-') s.remove_prefix(1);
    if (s.empty() || s.find('(') != std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (r.ptr != s.data() + s.size()) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range) {
        const double magnitude = overflows(s) ? std::numeric_limits<double>::infinity() : 0.0;
        return s.front() == '-' ? -magnitude : magnitude;
    }
    if (r.ec != std::errc{}) return std::nullopt;
    return value;
}

}  // namespace korvale::numbers
