// Resolution of plain scalars.
#include "yaml/scalars.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace korvale::yaml {

// Exact spellings only, so "nULL" is not a null word. Empty text is not one either; resolve_plain
// tests for that separately.
bool is_null_word(std::string_view t) { return t == "~" || t == "null" || t == "Null" || t == "NULL"; }

namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Larger than any base used here, so the single comparison with base in digits_of refuses both
    // foreign characters and digits too high for the base, such as the 2 in "0b12".
    return 99;
}

// Digits of one base, at least one, within 64 bits.
std::optional<std::uint64_t> digits_of(std::string_view s, unsigned base) {
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        const int d = digit_value(c);
        if (d >= static_cast<int>(base)) return std::nullopt;
        // Tested before multiplying, because unsigned arithmetic would wrap silently. In base 10
        // with v at 1844674407370955161, a next digit 5 gives exactly the 64-bit maximum and
        // passes, while 6 is refused.
        if (v > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) / base) return std::nullopt;
        v = v * base + static_cast<unsigned>(d);
    }
    return v;
}

// The magnitude after any sign: a radix prefix and digits, or decimal
// digits without a leading zero.
std::optional<std::uint64_t> magnitude(std::string_view s) {
    // A lone "0" skips this branch and is read as decimal. "0x" fails in digits_of for want of
    // digits, and "007" or "0X1" ends in the default case.
    if (s.size() >= 2 && s[0] == '0') {
        switch (s[1]) {
            case 'x': return digits_of(s.substr(2), 16);
            case 'o': return digits_of(s.substr(2), 8);
            case 'b': return digits_of(s.substr(2), 2);
            default: return std::nullopt;
        }
    }
    return digits_of(s, 10);
}

// Leading zeros followed by digits only: a text, not a number.
bool digits_but_not_number(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    if (s.size() < 2 || s[0] != '0') return false;
    for (char c : s.substr(1))
        if (c < '0' || c > '9') return false;
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [+-]? (digits (. digits*)? | . digits) ([eE] [+-]? digits)?, finite.
std::optional<double> parse_float(std::string_view s) {
    std::string_view body = s;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (body == ".inf" || body == ".Inf" || body == ".INF")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // Compares s, not body, so a signed "-.nan" finds no digits below and stays text.
    if (s == ".nan" || s == ".NaN" || s == ".NAN") return std::numeric_limits<double>::quiet_NaN();
    std::size_t i = 0;
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++int_digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && is_digit(body[i])) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < body.size() && is_digit(body[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != body.size()) return std::nullopt;
    double d = 0;
    // from_chars accepts no leading plus, so it gets the body without its sign, which is put back
    // on return. "-0.0" thus keeps its negative zero.
    const auto r = std::from_chars(body.data(), body.data() + body.size(), d);
    // A value beyond double's range, such as "1e999", gives nullopt, and resolve_plain then makes
    // it a string.
    if (r.ec != std::errc() || !std::isfinite(d)) return std::nullopt;
    return negative ? -d : d;
}

}  // namespace

std::optional<std::uint64_t> parse_unsigned(std::string_view s) {
    // Drops one plus only: "+5" is 5, but "++5" and "+-5" are refused.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s[0] == '+' || s[0] == '-') return std::nullopt;
    return magnitude(s);
}

// Tries the narrowest kind first and falls through to string, so no input is an error. An integer
// too large for 64 bits, such as "18446744073709551616", becomes floating.
Scalar resolve_plain(std::string_view t) {
    if (t.empty() || is_null_word(t)) return {Scalar::Kind::null};
    if (t == "true" || t == "True" || t == "TRUE") return {Scalar::Kind::boolean, true};
    if (t == "false" || t == "False" || t == "FALSE") return {Scalar::Kind::boolean, false};
    if (const auto u = parse_unsigned(t)) return {Scalar::Kind::unsigned_integer, false, *u};
    if (t.size() > 1 && t[0] == '-' && t[1] != '+' && t[1] != '-') {
        const auto m = magnitude(t.substr(1));
        if (m && *m <= std::uint64_t{1} << 63) {
            Scalar s{Scalar::Kind::signed_integer};
            // Magnitude 2^63 has no positive int64_t counterpart to negate, so the minimum is
            // returned directly. One more, "-9223372036854775809", fails the test above and goes
            // on to parse_float.
            s.i = *m == std::uint64_t{1} << 63 ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(*m);
            return s;
        }
    }
    // Must precede parse_float, which would read "012" as 12.0.
    if (digits_but_not_number(t)) return {Scalar::Kind::string};
    if (const auto f = parse_float(t)) {
        Scalar s{Scalar::Kind::floating};
        s.f = *f;
        return s;
    }
    return {Scalar::Kind::string};
}

}  // namespace korvale::yaml
