#pragma once
// UUID identifiers: written lower-case and hyphenated.
#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace korvale {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};
    std::string to_string() const;  // lower-case, hyphenated
    bool is_nil() const noexcept;
    auto operator<=>(const Uuid&) const = default;
};

Uuid new_uuid_v4();
std::string new_uuid_v4_text();

// Accepts what the uuid crate's parse_str accepts (hyphenated, simple,
// braced, urn:uuid:) and fails with that crate's error text, for example
// "invalid character: expected an optional prefix of `urn:uuid:` followed by
// [0-9a-zA-Z], found `x` at 1" (sic) or "invalid length: expected length 32 for
// simple format, found 3".
std::expected<Uuid, std::string> parse_uuid(std::string_view s);

}  // namespace korvale
