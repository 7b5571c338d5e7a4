// Numbers as text: the shortest digits that read back, in the writers' form
// (format_double) and in the form of messages (describe_float).
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace korvale::json {

namespace {
// Shortest round-trip digits of |d| and the decimal exponent of the first.
struct Digits {
    // Holds no point and no sign, and no trailing zeros except that zero itself is "0".
    std::string digits;
    int exp10;  // value = 0.d1d2d3... * 10^(exp10 + 1), i.e. d1 at 10^exp10
};
// Needs a finite d, because the code relies on finding an 'e'. For 1234.5 the text is
// "1.2345e+03", which gives digits "12345" and exp10 3.
Digits shortest(double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const auto e = s.find('e');
    Digits out;
    for (char c : s.substr(0, e))
        if (c != '.') out.digits.push_back(c);
    int exp = 0;
    // from_chars rejects a leading plus, so it is skipped together with the 'e'; a minus is left
    // for it to read.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
    out.exp10 = exp;
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    return out;
}
}  // namespace

// Writes the number out in full without an exponent, however large or small: 1e21 becomes a 1 with
// 21 zeros and ".0".
std::string describe_float(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    const Digits g = shortest(d);
    // signbit is used instead of d < 0 so that minus zero reads "-0.0".
    std::string out = std::signbit(d) ? "-" : "";
    const int len = static_cast<int>(g.digits.size());
    const int point = g.exp10 + 1;  // digits before the decimal point
    // For 0.05 the digits are "5" and point is -1, so one zero goes between "0." and the 5.
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += g.digits;
    } else if (point >= len) {
        out += g.digits;
        out.append(static_cast<std::size_t>(point - len), '0');
        out += ".0";
    } else {
        // For 12.5 the digits "125" are split after point = 2.
        out.append(g.digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(g.digits, static_cast<std::size_t>(point));
    }
    return out;
}

// Appends to out. NaN and the infinities have no JSON form and become null.
void format_double(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    const Digits g = shortest(d);
    if (std::signbit(d)) out += '-';
    const int length = static_cast<int>(g.digits.size());
    const int kk = g.exp10 + 1;
    // The number of zeros needed to fill up to the decimal point; negative when some digits belong
    // after it.
    const int k = kk - length;
    if (g.digits == "0") {
        out += "0.0";
    } else if (k >= 0 && kk <= 16) {
        // The limit is 16 integer digits: 1e15 has kk 16 and is written in full, while 1e16 has kk
        // 17 and becomes "1e16".
        out += g.digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out.append(g.digits, 0, static_cast<std::size_t>(kk));
        out += '.';
        out.append(g.digits, static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // Reached down to kk -4, so 0.00001 is written plainly and 0.000001 becomes "1e-6".
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += g.digits;
    } else {
        out += g.digits[0];
        if (length > 1) {
            out += '.';
            out.append(g.digits, 1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
}


namespace detail {
// Goes through text so that 0.1f becomes the double 0.1, where a plain cast would give
// 0.10000000149011612.
double widen_shortest(float f) noexcept {
    if (!std::isfinite(f)) return static_cast<double>(f);
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}
}  // namespace detail

}  // namespace korvale::json
