#pragma once
// Strict readers of decimal numbers in data texts: the whole text must be the
// number, with no white space around it. Pinned by core/tests/base/numbers_test.cpp.
#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>

namespace korvale::numbers {

// Digits with one optional leading '+'; no '-', no overflow. "+7" reads 7;
// "", "+", "-1", " 7" and "256" for an 8-bit type do not read.
template <std::unsigned_integral T>
std::optional<T> parse_unsigned(std::string_view s) noexcept {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    T value{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || r.ec != std::errc{} || r.ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

// A decimal floating-point number: one optional sign, digits with an
// optional fraction and exponent (".5" and "5." read), or inf, infinity and
// nan in any case. Hexadecimal forms and decimal commas do not read.
std::optional<double> parse_double(std::string_view s) noexcept;

}  // namespace korvale::numbers
