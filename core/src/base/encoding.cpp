/*
 * Converts bytes to hex, base64 and percent-encoded text, and decodes the first two. Both hex
 * decoders check the length and then share one digit loop, and both base64 forms share one encoder
 * and one decoder that differ only in alphabet and padding. Bad input comes back as an error text
 * in the std::expected, not as an exception. The functions keep no state, and the lookup tables
 * are built at compile time.
 */
#include "base/encoding.hpp"

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "base/secret.hpp"
#include "base/text.hpp"

namespace korvale {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The byte as error texts show it: read as a Latin-1 character, between
// single quotes, escaped as text::append_escaped_for_display does.
std::string quoted_char(unsigned char c) {
    std::string out = "'";
    text::append_escaped_for_display(out, static_cast<char32_t>(c), U'\'');
    out += "'";
    return out;
}

// The length of s must be even and out must have room for half of it: the loop reads s[i + 1]
// unchecked. Both callers refuse odd lengths first. On a bad digit the bytes before it are already
// in out.
std::expected<void, std::string> hex_decode_into(std::string_view s, std::uint8_t* out) {
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = hex_digit_value(static_cast<unsigned char>(s[i]));
        if (hi < 0)
            return std::unexpected(
                fmt::format("Invalid character {} at position {}", quoted_char(static_cast<unsigned char>(s[i])), i));
        const int lo = hex_digit_value(static_cast<unsigned char>(s[i + 1]));
        if (lo < 0)
            return std::unexpected(fmt::format("Invalid character {} at position {}",
                                               quoted_char(static_cast<unsigned char>(s[i + 1])), i + 1));
        // For "4f", hi is 4 and lo is 15, which gives 0x4F.
        out[i / 2] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return {};
}

// Hex often carries key material: what was decoded before a bad digit is
// wiped, not just freed.
std::unexpected<std::string> decode_failed(Bytes& partial, std::string error) {
    secure_zero(partial.data(), partial.size());
    return std::unexpected(std::move(error));
}

}  // namespace

std::string hex_encode(ByteView bytes) {
    std::string out;
    out.resize(bytes.size() * 2);
    hex_encode_to(bytes, out.data());
    return out;
}

void hex_encode_to(ByteView bytes, char* out) noexcept {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Digests and ids are written by the hundred thousand in a log's texts:
    // sixteen bytes at a time, each nibble turned to its digit in place.
    const __m128i low = _mm_set1_epi8(0x0F), nine = _mm_set1_epi8(9), zero = _mm_set1_epi8('0'),
                  past_nine = _mm_set1_epi8('a' - '0' - 10);
    // A nibble above nine gets 39 more, the gap between the character after '9' and 'a'. Nibble 11
    // gives 11 + 48 + 39 = 98, which is 'b'; nibble 7 gives 55, which is '7'.
    const auto digits = [&](__m128i nibbles) {
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(nibbles, nine), past_nine);
        return _mm_add_epi8(_mm_add_epi8(nibbles, zero), letter);
    };
    // Takes full blocks only, so nothing past the end is read. Of 20 bytes, 16 go through here and
    // the loop below continues from i = 16 with the other four.
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
        // SSE2 has no shift for single bytes. The 16-bit shift drags bits of the neighbouring byte
        // in, and the mask removes them.
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low), rest = _mm_and_si128(v, low);
        // Interleaving puts the high digit of each byte before its low one. The low half yields
        // the digits of bytes 0 to 7, the high half those of bytes 8 to 15.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), digits(_mm_unpacklo_epi8(high, rest)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), digits(_mm_unpackhi_epi8(high, rest)));
    }
#endif
    for (; i < bytes.size(); ++i) {
        out[2 * i] = kHexDigits[bytes[i] >> 4];
        out[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
}

std::expected<Bytes, std::string> hex_decode(std::string_view s) {
    if (s.size() % 2 != 0) return std::unexpected(std::string("Odd number of digits"));
    Bytes out(s.size() / 2);
    if (auto r = hex_decode_into(s, out.data()); !r) return decode_failed(out, std::move(r.error()));
    return out;
}

std::expected<Bytes, std::string> hex_decode_exact(std::string_view s, std::size_t n) {
    if (s.size() % 2 != 0) return std::unexpected(std::string("Odd number of digits"));
    // Compared before the buffer is made, so text of the wrong length is refused without looking
    // at its digits.
    if (s.size() / 2 != n) return std::unexpected(std::string("Invalid string length"));
    Bytes out(n);
    if (auto r = hex_decode_into(s, out.data()); !r) return decode_failed(out, std::move(r.error()));
    return out;
}

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using DecodeTable = std::array<std::int8_t, 256>;

// Characters outside the alphabet hold -1, because 0 is a real value, that of 'A'.
constexpr DecodeTable make_table(const char* alphabet) {
    DecodeTable t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}

constexpr DecodeTable kStandardTable = make_table(kStandard);
constexpr DecodeTable kUrlSafeTable = make_table(kUrlSafe);

std::string encode(ByteView bytes, const char* alphabet, bool pad) {
    std::string out;
    // Rounds up to whole groups of four symbols: 5 bytes reserve 8 characters, the padded length.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, cut into four symbols of six. The bytes of "Man" give 19, 22,
        // 5 and 46, which is "TWFu".
        const std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out.push_back(alphabet[v >> 18]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(alphabet[(v >> 6) & 63]);
        out.push_back(alphabet[v & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // Eight bits fill one symbol and two bits of the next, whose other four stay zero: "M"
        // becomes "TQ==".
        const std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        out.push_back(alphabet[v >> 18]);
        out.push_back(alphabet[(v >> 12) & 63]);
        if (pad) out += "==";
    } else if (rest == 2) {
        // Sixteen bits need three symbols, the last with two zero bits at its end: "Ma" becomes
        // "TWE=".
        const std::uint32_t v = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8;
        out.push_back(alphabet[v >> 18]);
        out.push_back(alphabet[(v >> 12) & 63]);
        out.push_back(alphabet[(v >> 6) & 63]);
        if (pad) out += "=";
    }
    return out;
}

std::string invalid_byte(std::size_t offset, unsigned char b) {
    return fmt::format("Invalid byte {}, offset {}.", b, offset);
}

// Strict: every character in the alphabet, padding only at the end and
// exactly as much as the length needs (none when unpadded), and the unused
// low bits of the last symbol zero, so each byte string has one text form.
std::expected<Bytes, std::string> decode(std::string_view s, const DecodeTable& table, bool padded) {
    std::size_t data_len = s.size();
    // Strips however many "=" there are; whether the count is right is checked further down. In
    // the unpadded form they stay and fail the alphabet check.
    if (padded)
        while (data_len > 0 && s[data_len - 1] == '=') --data_len;
    // The whole text is checked before anything is decoded, so at() below never widens a -1 into a
    // huge number.
    for (std::size_t i = 0; i < data_len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (table[b] < 0) return std::unexpected(invalid_byte(i, b));
    }
    const std::size_t rem = data_len % 4;
    // A lone symbol carries six bits, too few for a byte, so no encoder output has this length.
    if (rem == 1) return std::unexpected(std::string("Encoded text cannot have a 6-bit remainder."));
    if (padded) {
        const std::size_t pad = s.size() - data_len;
        // A remainder of 2 needs two "=", and 3 needs one. The outer % 4 turns the 4 of a
        // remainder of 0 into none.
        if (pad != (4 - rem) % 4) return std::unexpected(std::string("Invalid padding"));
    }
    Bytes out;
    out.reserve(data_len / 4 * 3 + 2);
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(table[static_cast<unsigned char>(s[k])]); };
    for (; i + 4 <= data_len; i += 4) {
        const std::uint32_t v = at(i) << 18 | at(i + 1) << 12 | at(i + 2) << 6 | at(i + 3);
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    if (rem == 2) {
        // "TQ==" passes, but "TR==" would decode to the same byte with a stray low bit, so it is
        // refused at offset 1.
        if (at(i + 1) & 0x0F)
            return std::unexpected(
                fmt::format("Invalid last symbol {}, offset {}.", static_cast<unsigned char>(s[i + 1]), i + 1));
        out.push_back(static_cast<std::uint8_t>(at(i) << 2 | at(i + 1) >> 4));
    } else if (rem == 3) {
        if (at(i + 2) & 0x03)
            return std::unexpected(
                fmt::format("Invalid last symbol {}, offset {}.", static_cast<unsigned char>(s[i + 2]), i + 2));
        // Three symbols hold 18 bits, of which the top 16 are data. "TWE=" gives 19, 22 and 4,
        // hence the bytes 0x4D and 0x61.
        const std::uint32_t v = at(i) << 12 | at(i + 1) << 6 | at(i + 2);
        out.push_back(static_cast<std::uint8_t>(v >> 10));
        out.push_back(static_cast<std::uint8_t>(v >> 2));
    }
    return out;
}

}  // namespace

std::string base64_encode(ByteView bytes) { return encode(bytes, kStandard, true); }
std::string base64url_encode_nopad(ByteView bytes) { return encode(bytes, kUrlSafe, false); }
std::expected<Bytes, std::string> base64_decode(std::string_view s) { return decode(s, kStandardTable, true); }
std::expected<Bytes, std::string> base64url_decode_nopad(std::string_view s) { return decode(s, kUrlSafeTable, false); }

namespace {

// Bytes that keep() accepts stay; a space becomes "+" where the form rule
// asks for it; every other byte is %XX in upper-case hex.
template <class Keep>
std::string percent_encode(std::string_view s, Keep keep, bool space_as_plus) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (const char ch : s) {
        // Where char is signed, a byte above 127 would be negative and c >> 4 would index before
        // the digit table.
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out.push_back(ch);
        } else if (space_as_plus && c == ' ') {
            out.push_back('+');
        } else {
            // Works byte by byte, so a character of several UTF-8 bytes gives several escapes: "ż"
            // becomes "%C5%BC".
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Spelled out as ranges because std::isalnum depends on the locale.
bool ascii_alnum(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string percent_encode_form_value(std::string_view s) {
    return percent_encode(
        s, [](unsigned char c) { return ascii_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }, false);
}

// Differs from percent_encode_form_value in three characters: a space is "+", "*" stays and "~" is
// escaped. A literal "+" becomes "%2B", so "a b+c" gives "a+b%2Bc" and the two cannot be confused.
std::string www_form_encode(std::string_view s) {
    return percent_encode(
        s, [](unsigned char c) { return ascii_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_'; }, true);
}

}  // namespace korvale
