#pragma once
// Hex and base64 text forms of bytes. Decoders are strict: any character
// outside the alphabet, a wrong length or wrong padding is refused.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace korvale {

std::string hex_encode(ByteView bytes);  // lower-case
// The same digits written to out, which has room for 2 x bytes.size().
void hex_encode_to(ByteView bytes, char* out) noexcept;
// The value of each byte as a hex digit of either case, or -1.
inline constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int c = 0; c < 10; ++c) values[static_cast<std::size_t>('0' + c)] = static_cast<std::int8_t>(c);
    for (int c = 0; c < 6; ++c) {
        values[static_cast<std::size_t>('a' + c)] = static_cast<std::int8_t>(10 + c);
        values[static_cast<std::size_t>('A' + c)] = static_cast<std::int8_t>(10 + c);
    }
    return values;
}();
// The value of one hex digit of either case, or -1. Inline, by table: the
// readers of ids and digests call it for every digit of a whole log.
constexpr int hex_digit_value(unsigned char c) noexcept { return kHexDigitValues[c]; }
inline std::string hex_encode(std::string_view s) { return hex_encode(as_bytes(s)); }
// Accepts both cases. An odd length is "Odd number of digits"; else the first
// byte outside 0-9a-fA-F gives "Invalid character 'g' at position 3", the
// position counted from 0 and the byte read as a Latin-1 character ('\n',
// 'Ã' for 0xC3). The table Hex.RefusesBadInput in tests/base/encoding_test.cpp
// pins the texts.
std::expected<Bytes, std::string> hex_decode(std::string_view s);
// Exactly n bytes: "Invalid string length" otherwise.
std::expected<Bytes, std::string> hex_decode_exact(std::string_view s, std::size_t n);

std::string base64_encode(ByteView bytes);           // standard alphabet, padded
std::string base64url_encode_nopad(ByteView bytes);  // URL-safe alphabet, no padding
std::expected<Bytes, std::string> base64_decode(std::string_view s);
std::expected<Bytes, std::string> base64url_decode_nopad(std::string_view s);

// A name or value of a form-encoded body: ASCII letters, digits and "-._~"
// stay; every other byte, space included, becomes %XX in upper-case hex
// (a space is %20, never "+").
std::string percent_encode_form_value(std::string_view s);

// The application/x-www-form-urlencoded serializer of the WHATWG URL
// standard: ASCII letters, digits and "*-._" stay, a space becomes "+",
// every other byte %XX in upper-case hex.
std::string www_form_encode(std::string_view s);

}  // namespace korvale
