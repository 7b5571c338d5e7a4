#include "base/ids.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "base/encoding.hpp"
#include "base/hash.hpp"
#include "base/text.hpp"

namespace korvale {

namespace {

// The byte of two hex digits, or a value above 255 when either is none.
unsigned hex_pair(const char* at) noexcept {
    const int hi = hex_digit_value(static_cast<unsigned char>(at[0]));
    const int lo = hex_digit_value(static_cast<unsigned char>(at[1]));
    return hi < 0 || lo < 0 ? 256U : static_cast<unsigned>(hi * 16 + lo);
}

// The hyphenated form, the one every stored id has: its digits at fixed
// places, read a pair at a time.
bool read_hyphenated(std::string_view s, Uuid& out) {
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
    static constexpr std::array<std::uint8_t, 16> at = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    unsigned bad = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const unsigned byte = hex_pair(s.data() + at[i]);
        bad |= byte;
        out.bytes[i] = static_cast<std::uint8_t>(byte);
    }
    return bad < 256;
}

// Reads 32 hex digits, skipping hyphens at the given positions.
bool read_digits(std::string_view s, Uuid& out) {
    if (s.size() == 36) return read_hyphenated(s, out);
    std::size_t k = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s.size() == 36 && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (s[i] != '-') return false;
            continue;
        }
        const int v = hex_digit_value(static_cast<unsigned char>(s[i]));
        if (v < 0 || k >= 32) return false;
        if (k % 2 == 0)
            out.bytes[k / 2] = static_cast<std::uint8_t>(v << 4);
        else
            out.bytes[k / 2] |= static_cast<std::uint8_t>(v);
        ++k;
    }
    return k == 32;
}

bool try_parse(std::string_view s, Uuid& out) {
    if (s.size() == 32) return read_digits(s, out);
    if (s.size() == 36) return read_digits(s, out);
    if (s.size() == 38 && s.front() == '{' && s.back() == '}') return read_digits(s.substr(1, 36), out);
    if (s.size() == 45 && s.starts_with("urn:uuid:")) return read_digits(s.substr(9), out);
    return false;
}

// Explains why s is not a UUID. The fast path above only says no; this looks
// at the whole text again: the first character outside the hex digits and
// hyphens, else the length of a text without hyphens, else the group count,
// else the first group of the wrong length.
std::string explain(std::string_view input) {
    if (!text::is_valid_utf8(input)) return "non-UTF8 input";
    std::string_view body = input;
    std::size_t offset = 0;
    bool simple = true;
    if (input.size() >= 2 && input.front() == '{' && input.back() == '}') {
        body = input.substr(1, input.size() - 2);
        offset = 1;
        simple = false;
    } else if (input.starts_with("urn:uuid:")) {
        body = input.substr(9);
        offset = 9;
        simple = false;
    }
    std::size_t hyphens = 0;
    std::size_t bounds[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < body.size();) {
        const std::size_t at = i;
        const char32_t c = text::next_code_point(body, i);
        if (c == '-') {
            if (hyphens < 4) bounds[hyphens] = at;
            ++hyphens;
        } else if (c >= 0x80 || hex_digit_value(static_cast<unsigned char>(c)) < 0) {
            std::string shown;
            text::append_utf8(shown, c);
            return fmt::format(
                "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], "
                "found `{}` at {}",
                shown, at + offset + 1);
        }
    }
    if (hyphens == 0 && simple)
        return fmt::format("invalid length: expected length 32 for simple format, found {}", input.size());
    if (hyphens != 4) return fmt::format("invalid group count: expected 5, found {}", hyphens + 1);
    constexpr std::size_t starts[5] = {0, 9, 14, 19, 24};
    constexpr std::size_t lengths[5] = {8, 4, 4, 4, 12};
    for (std::size_t g = 0; g < 4; ++g) {
        if (bounds[g] != starts[g + 1] - 1)
            return fmt::format("invalid group length in group {}: expected {}, found {}", g, lengths[g],
                               bounds[g] - starts[g]);
    }
    // The last group's length is given as the whole text's length from the
    // group's start, so a prefix or braces count towards it
    // ("urn:uuid:" + 35 characters: found 20).
    return fmt::format("invalid group length in group 4: expected 12, found {}", input.size() - starts[4]);
}

}  // namespace

std::string Uuid::to_string() const {
    const auto t = text();
    return std::string(t.data(), t.size());
}

std::array<char, 36> Uuid::text() const noexcept {
    // All sixteen bytes at once, then the groups moved apart.
    std::array<char, 36> out;
    hex_encode_to(ByteView(bytes), out.data() + 4);
    std::memmove(out.data(), out.data() + 4, 8);
    out[8] = '-';
    std::memmove(out.data() + 9, out.data() + 12, 4);
    out[13] = '-';
    std::memmove(out.data() + 14, out.data() + 16, 4);
    out[18] = '-';
    std::memmove(out.data() + 19, out.data() + 20, 4);
    out[23] = '-';
    return out;
}

bool Uuid::is_nil() const noexcept {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

Uuid new_uuid_v4() {
    Uuid u;
    random_bytes(std::span<std::uint8_t>(u.bytes));
    u.bytes[6] = static_cast<std::uint8_t>((u.bytes[6] & 0x0F) | 0x40);  // version 4
    u.bytes[8] = static_cast<std::uint8_t>((u.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return u;
}

std::string new_uuid_v4_text() { return new_uuid_v4().to_string(); }

std::expected<Uuid, std::string> parse_uuid(std::string_view s) {
    Uuid u;
    if (try_parse(s, u)) return u;
    return std::unexpected(explain(s));
}

}  // namespace korvale
