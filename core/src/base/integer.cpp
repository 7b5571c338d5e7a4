/*
 * Reads decimal text one character at a time, refusing by returning an error text, not throwing;
 * the byte reader narrows the 64-bit result.
 */
#include "base/integer.hpp"

#include <limits>

namespace korvale {

std::expected<std::uint64_t, std::string> parse_u64(std::string_view s) {
    if (s.empty()) return std::unexpected(std::string("cannot parse integer from empty string"));
    if (s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::unexpected(std::string("invalid digit found in string"));
    std::uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::unexpected(std::string("invalid digit found in string"));
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The first digit that overflows decides, before later characters are seen.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::unexpected(std::string("number too large to fit in target type"));
        // The guard above keeps this from wrapping. After 1844674407370955161, digit 5 gives a
        // limit of 1844674407370955161 and passes, while digit 6 lowers it to 1844674407370955160
        // and is refused.
        value = value * 10 + digit;
    }
    return value;
}

std::expected<std::uint8_t, std::string> parse_u8(std::string_view s) {
    auto v = parse_u64(s);
    if (!v) return std::unexpected(std::move(v.error()));
    // 256 fits 64 bits, so the limit needs its own test.
    if (*v > 255) return std::unexpected(std::string("number too large to fit in target type"));
    return static_cast<std::uint8_t>(*v);
}

}  // namespace korvale
