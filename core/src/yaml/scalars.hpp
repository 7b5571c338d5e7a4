#pragma once
// What a plain scalar's text stands for: the reader's own resolution (null
// words, six boolean words, whole numbers of the accepted forms, decimal
// fractions), not YAML 1.1's.
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvale::yaml {

// "~", "null", "Null", "NULL".
bool is_null_word(std::string_view text);

// A non-negative whole number: decimal digits without a leading zero (0 alone
// allowed), or "0x", "0o", "0b" and digits of that base, optionally after one
// "+"; none when the text is not of that form or passes 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);

struct Scalar {
    enum class Kind { null, boolean, unsigned_integer, signed_integer, floating, string } kind;
    bool boolean = false;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
};
// A plain scalar's value: the empty text and the null words are null.
Scalar resolve_plain(std::string_view text);

}  // namespace korvale::yaml
