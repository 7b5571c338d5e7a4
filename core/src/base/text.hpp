#pragma once
// Unicode text helpers over UTF-8 std::string. "Trim" is the Unicode
// White_Space property, never isspace.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvale::text {

bool is_white_space(char32_t c) noexcept;   // Unicode White_Space
bool is_alphabetic(char32_t c) noexcept;    // Unicode Alphabetic
bool is_numeric(char32_t c) noexcept;       // general categories Nd, Nl, No
bool is_alphanumeric(char32_t c) noexcept;  // alphabetic or numeric

std::string_view trim(std::string_view s) noexcept;
std::string_view trim_start(std::string_view s) noexcept;
std::string_view trim_end(std::string_view s) noexcept;
// The non-empty pieces between runs of White_Space, in order; they view s.
std::vector<std::string_view> split_white_space(std::string_view s);

// Full Unicode case mapping ("ß" becomes "SS"), locale-independent.
std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);
// ASCII letters only; every other byte unchanged.
std::string ascii_upper(std::string_view s);
std::string ascii_lower(std::string_view s);
enum class AsciiCase : unsigned char { as_is, upper, lower };
// s with its ASCII letters in the case asked for, written from `out` on,
// for texts made straight into a buffer; answers the end of what it wrote.
inline char* copy_ascii_case(std::string_view s, AsciiCase to, char* out) noexcept {
    if (to == AsciiCase::as_is) {
        for (const char c : s) *out++ = c;
        return out;
    }
    const char from = to == AsciiCase::upper ? 'a' : 'A';
    for (const char c : s) *out++ = c >= from && c <= from + 25 ? static_cast<char>(c ^ 0x20) : c;
    return out;
}
bool ascii_iequals(std::string_view a, std::string_view b) noexcept;

// True when the text is UTF-8 without code points below U+0020 or from
// U+007F to U+009F; text that is not UTF-8 is never free of them.
bool free_of_controls(std::string_view s) noexcept;

// Number of code points of valid UTF-8.
std::size_t code_point_count(std::string_view s) noexcept;
// The first `count` code points of valid UTF-8 (all of it when shorter),
// viewing s.
std::string_view first_characters(std::string_view s, std::size_t count) noexcept;

// Where UTF-8 validation stopped: valid_up_to bytes are good; error_len is
// the length of the bad sequence, or empty when the input ends inside a
// sequence that could still be completed.
struct Utf8Error {
    std::size_t valid_up_to;
    std::optional<std::size_t> error_len;
};
std::optional<Utf8Error> validate_utf8(std::string_view bytes) noexcept;
inline bool is_valid_utf8(std::string_view bytes) noexcept { return !validate_utf8(bytes).has_value(); }
// "invalid utf-8 sequence of N bytes from index I", or "incomplete utf-8
// byte sequence from index I".
std::string utf8_error_text(const Utf8Error& error);

// Lossy decoding: one U+FFFD for each maximal ill-formed subpart.
std::string from_utf8_lossy(std::string_view bytes);

// Whether byte i starts a character or is the end: a cut there splits none.
inline bool is_char_boundary(std::string_view s, std::size_t i) noexcept {
    return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

// Decodes one code point of valid UTF-8 at s[pos], advancing pos.
char32_t next_code_point(std::string_view s, std::size_t& pos) noexcept;
void append_utf8(std::string& out, char32_t c);

// Text as error messages show it, so nothing invisible hides in a message:
// backslash, tab, CR, LF and NUL as \\ \t \r \n \0; quote (' or ") with a
// backslash before it, the other quote as is; controls, format characters,
// surrogates, private use, unassigned code points, separators other than the
// ASCII space, and grapheme extenders as \u{hex}; the rest in UTF-8. Pinned
// by the DisplayEscaping table of text_test.cpp.
void append_escaped_for_display(std::string& out, char32_t c, char32_t quote);
// The same for each code point of UTF-8 text; bytes that are no valid UTF-8
// are copied as they are.
void append_escaped_for_display(std::string& out, std::string_view utf8, char32_t quote);

}  // namespace korvale::text
