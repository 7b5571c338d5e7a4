#pragma once
// Reading unsigned decimal numbers out of outside text, with the error texts
// that the outside formats' readers report.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace korvale {

// Decimal digits with an optional leading "+", nothing else (no white
// space). Refusals: "cannot parse integer from empty string", "invalid digit
// found in string" (a lone "+" too), "number too large to fit in target
// type". Pinned by the table Integer.ReadsDecimal of
// core/tests/base/integer_test.cpp.
std::expected<std::uint64_t, std::string> parse_u64(std::string_view s);
// The same, limited to 0..255.
std::expected<std::uint8_t, std::string> parse_u8(std::string_view s);

}  // namespace korvale
