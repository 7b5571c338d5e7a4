#pragma once
// UUID identifiers: written lower-case and hyphenated.
#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace korvale {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};
    std::string to_string() const;               // lower-case, hyphenated
    std::array<char, 36> text() const noexcept;  // the same characters, without allocating
    bool is_nil() const noexcept;
    // The id as two words that order as its bytes do: sorting and searching
    // a whole log's ids compares two words, not sixteen bytes one by one.
    std::pair<std::uint64_t, std::uint64_t> words() const noexcept {
        std::uint64_t high, low;
        std::memcpy(&high, bytes.data(), 8);
        std::memcpy(&low, bytes.data() + 8, 8);
        if constexpr (std::endian::native == std::endian::little) {
            high = std::byteswap(high);
            low = std::byteswap(low);
        }
        return {high, low};
    }
    std::strong_ordering operator<=>(const Uuid& other) const noexcept { return words() <=> other.words(); }
    bool operator==(const Uuid&) const = default;
};

Uuid new_uuid_v4();
std::string new_uuid_v4_text();

// Accepts 32 hex digits of either case, bare ("simple"), hyphenated 8-4-4-4-12,
// braced {…} around the hyphenated form, or after a lower-case "urn:uuid:".
// Anything else fails with one of these texts (positions count characters
// from 1):
//   "invalid character: expected an optional prefix of `urn:uuid:` followed by
//    [0-9a-zA-Z], found `x` at 1" (the range is written so, though only hex
//    digits pass)
//   "invalid length: expected length 32 for simple format, found N"
//   "invalid group count: expected 5, found N"
//   "invalid group length in group G: expected L, found N"
//   "non-UTF8 input"
// The table in tests/base/ids_test.cpp (Uuid.RefusesOtherTextsWithTheirErrorTexts)
// pins which text each kind of input gets.
std::expected<Uuid, std::string> parse_uuid(std::string_view s);

}  // namespace korvale
