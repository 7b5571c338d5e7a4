/*
 * Checks, decodes, trims, escapes and case-maps UTF-8 text. Validation and decoding share one
 * sequence checker, so both agree on where an ill-formed part ends. Trimming, splitting and
 * escaping step through text with that decoder, with shortcuts for ASCII in places, and trimmed or
 * split results are views into the caller's text, which must outlive them. Character properties
 * and full case mapping come from ICU, through a case map kept per thread; ICU failures there are
 * thrown as Error.
 */
#include "base/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utypes.h>

#include "base/error.hpp"

namespace korvale::text {

bool is_white_space(char32_t c) noexcept {
    // The ASCII white space, asked of nearly every value trimmed.
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

bool is_alphabetic(char32_t c) noexcept { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }

bool is_numeric(char32_t c) noexcept {
    // Wider than the decimal digits: letter numbers such as "Ⅷ" and other numbers such as "½"
    // count too.
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER: return true;
        default: return false;
    }
}

bool is_alphanumeric(char32_t c) noexcept { return is_alphabetic(c) || is_numeric(c); }

namespace {

inline bool is_continuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }

// Checks one multi-byte sequence starting at s[i] (s[i] >= 0x80). Returns the
// sequence length when it is well formed; otherwise fills err relative to i.
// The second-byte ranges are those that exclude overlongs, surrogates and
// values above U+10FFFF, so ill-formed subparts end where Unicode says.
inline std::size_t check_sequence(const unsigned char* s, std::size_t n, std::size_t i, Utf8Error& err) noexcept {
    const unsigned char b0 = s[i];
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 could begin only overlong forms, 80 to BF are continuation bytes, and F5 upwards
    // would pass U+10FFFF. None of them can start a sequence, so they fall to the last branch as a
    // bad part of one byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        // E0 A0 80 is U+0800, the first character that needs three bytes; ED 9F BF is U+D7FF, the
        // last before the surrogates.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the two ends of the four-byte range.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        err = {i, 1};
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        // Every byte so far fitted and the input simply ended. The missing length tells callers
        // that more bytes could still complete the sequence.
        if (i + k >= n) {
            err = {i, std::nullopt};
            return 0;
        }
        const unsigned char b = s[i + k];
        const bool ok = k == 1 ? (b >= lo && b <= hi) : is_continuation(b);
        if (!ok) {
            // The k bytes before this one form the bad part; this byte is left out because it may
            // start a character. In E2 82 41 the error length is 2 and the "A" survives.
            err = {i, k};
            return 0;
        }
    }
    return len;
}

}  // namespace

std::string utf8_error_text(const Utf8Error& error) {
    return error.error_len ? "invalid utf-8 sequence of " + std::to_string(*error.error_len) + " bytes from index " +
                                 std::to_string(error.valid_up_to)
                           : "incomplete utf-8 byte sequence from index " + std::to_string(error.valid_up_to);
}

std::optional<Utf8Error> validate_utf8(std::string_view bytes) noexcept {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // i stands at the start of a sequence whenever one is checked, so an error's index is also the
    // length of the valid prefix.
    std::size_t i = 0;
    while (i < n) {
        // Most text is ASCII: skip it four machine words at a time, then one.
        while (i + 32 <= n) {
            std::uint64_t w[4];
            // memcpy because s + i need not be aligned for a 64-bit read. The mask picks the top
            // bit of each byte, which is clear in ASCII. A hit only ends the skipping; the
            // narrower loops below then find the exact byte.
            std::memcpy(w, s + i, 32);
            if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL) break;
            i += 32;
        }
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, s + i, 8);
            if (w & 0x8080808080808080ULL) break;
            i += 8;
        }
        while (i < n && s[i] < 0x80) ++i;
        if (i >= n) break;
        // Two-byte letters (Latin accents, Cyrillic, Greek) are the common case.
        if (s[i] >= 0xC2 && s[i] <= 0xDF && i + 1 < n && is_continuation(s[i + 1])) {
            i += 2;
            continue;
        }
        Utf8Error err{};
        const std::size_t len = check_sequence(s, n, i, err);
        if (len == 0) return err;
        i += len;
    }
    return std::nullopt;
}

std::string from_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto err = validate_utf8(bytes);
        if (!err) {
            out.append(bytes);
            break;
        }
        out.append(bytes.substr(0, err->valid_up_to));
        // U+FFFD in UTF-8. It takes three bytes and may replace a single one, so the output can
        // outgrow the reserved size.
        out.append("\xEF\xBF\xBD");
        if (!err->error_len) break;  // the input ends inside a sequence
        // The error length is at least 1, so each round shortens the input and the loop ends. From
        // "a", E2 82, "b" the result is "a", U+FFFD, "b".
        bytes.remove_prefix(err->valid_up_to + *err->error_len);
    }
    return out;
}

char32_t next_code_point(std::string_view s, std::size_t& pos) noexcept {
    // A real NUL character also returns 0, so loops must test pos against the size, not the
    // result.
    if (pos >= s.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned char b0 = p[pos];
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // Callers promise valid UTF-8; still never read past the end or loop
    // forever on bad input: a bad subpart reads as one U+FFFD.
    Utf8Error err{};
    const std::size_t len = check_sequence(p, s.size(), pos, err);
    if (len == 0) {
        // With no error length the sequence is cut off by the end of the text, so the rest is
        // consumed as one bad part.
        pos += err.error_len.value_or(s.size() - pos);
        return 0xFFFD;
    }
    // The mask drops the length bits of the first byte, then each continuation byte adds six bits.
    // For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC, the euro sign.
    char32_t c = len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (p[pos + k] & 0x3F);
    pos += len;
    return c;
}

void append_utf8(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF are no characters.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // The lead byte carries the length mark and the top bits, each later byte six more. U+0105
        // gives 0xC0 | 4 and 0x80 | 5, that is C4 85.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

namespace {

bool shown_as_hex(char32_t c) noexcept {
    if (c < 0x20 || c == 0x7F) return true;
    // Printable ASCII leaves here, the plain space included. Other space separators, such as
    // U+00A0, reach the switch and are shown as hex.
    if (c < 0x80) return false;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR: return true;
        // Combining marks would attach to whatever stands before them, so they are written as
        // numbers.
        default: return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND) != 0;
    }
}

// Writes the escape that stands for c; false when c is shown as itself.
bool append_display_escape(std::string& out, char32_t c, char32_t quote) {
    // These come before the hex test, which would also claim tab, carriage return, newline and NUL
    // and write them in the longer form.
    switch (c) {
        case '\\': out += "\\\\"; return true;
        case '\t': out += "\\t"; return true;
        case '\r': out += "\\r"; return true;
        case '\n': out += "\\n"; return true;
        case 0: out += "\\0"; return true;
        default: break;
    }
    // Only the quote the caller names is escaped; the other kind stays as it is.
    if (c == quote) {
        out += '\\';
        append_utf8(out, c);
        return true;
    }
    if (!shown_as_hex(c)) return false;
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    return true;
}

}  // namespace

void append_escaped_for_display(std::string& out, char32_t c, char32_t quote) {
    if (!append_display_escape(out, c, quote)) append_utf8(out, c);
}

void append_escaped_for_display(std::string& out, std::string_view utf8, char32_t quote) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const char32_t c = next_code_point(utf8, pos);
        // Copies the source bytes of the character instead of encoding c again.
        if (!append_display_escape(out, c, quote)) out.append(utf8.substr(start, pos - start));
    }
}

std::string_view trim_start(std::string_view s) noexcept {
    std::size_t pos = 0;
    while (pos < s.size()) {
        if (const auto b = static_cast<unsigned char>(s[pos]); b < 0x80) {
            if (!is_white_space(b)) break;
            ++pos;
            continue;
        }
        std::size_t next = pos;
        const char32_t c = next_code_point(s, next);
        // Decoding moves next, not pos, so a character that is not white space stays in the
        // result. An ill-formed part reads as U+FFFD and stops the trimming.
        if (c == 0xFFFD || !is_white_space(c)) break;
        pos = next;
    }
    return s.substr(pos);
}

std::string_view trim_end(std::string_view s) noexcept {
    std::size_t end = s.size();
    while (end > 0) {
        if (const auto b = static_cast<unsigned char>(s[end - 1]); b < 0x80) {
            if (!is_white_space(b)) break;
            --end;
            continue;
        }
        // Steps back over continuation bytes to the likely lead byte, at most four bytes in all.
        // For U+3000, E3 80 80, start moves from the last 80 to E3, and all three bytes are
        // dropped together.
        std::size_t start = end - 1;
        while (start > 0 && end - start < 4 && is_continuation(static_cast<unsigned char>(s[start]))) --start;
        std::size_t next = start;
        const char32_t c = next_code_point(s.substr(0, end), next);
        // If decoding from start does not finish exactly at end, the bytes are not one whole
        // character, and nothing more is cut.
        if (next != end || c == 0xFFFD || !is_white_space(c)) break;
        end = start;
    }
    return s.substr(0, end);
}

std::string_view trim(std::string_view s) noexcept { return trim_end(trim_start(s)); }

namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* m) const noexcept { ucasemap_close(m); }
};

// The root locale: no Turkish dotless i or other language rules.
UCaseMap* root_case_map() {
    // Opened at the thread's first use and closed when the thread ends. If opening throws, the
    // variable stays uninitialised and the next call tries again.
    thread_local std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCaseMap, CaseMapCloser> m(ucasemap_open("", 0, &status));
        if (U_FAILURE(status)) throw Error(std::string("cannot open the case map: ") + u_errorName(status));
        return m;
    }();
    return map.get();
}

template <class Fn>
std::string map_case(std::string_view s, Fn fn) {
    if (s.empty()) return {};
    UCaseMap* map = root_case_map();
    // Full mappings can grow the text ("ß" to "SS", "ΐ" to three characters).
    std::string out(s.size() + s.size() / 2 + 8, '\0');
    // On overflow ICU reports the length it needs, so a second try with that size should fit. A
    // hundred "ΐ" take 200 bytes and get a 308-byte buffer, but their upper case needs 600. An
    // exact fit leaves no room for a terminator, which ICU reports as a warning that U_FAILURE
    // does not count.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t len =
            fn(map, out.data(), static_cast<int32_t>(out.size()), s.data(), static_cast<int32_t>(s.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(len), '\0');
            continue;
        }
        if (U_FAILURE(status)) throw Error(std::string("case mapping failed: ") + u_errorName(status));
        // Cuts off the unused tail of the roomier first buffer.
        out.resize(static_cast<std::size_t>(len));
        return out;
    }
    throw Error("case mapping failed: output kept growing");
}

}  // namespace

std::vector<std::string_view> split_white_space(std::string_view s) {
    std::vector<std::string_view> out;
    // npos means that no word is open. A word is added only when one is open, so leading, trailing
    // and repeated white space yield no empty pieces: " ab  c" gives "ab" and "c".
    std::size_t start = std::string_view::npos;
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t at = pos;
        const char32_t c =
            static_cast<unsigned char>(s[pos]) < 0x80 ? static_cast<char32_t>(s[pos++]) : next_code_point(s, pos);
        if (is_white_space(c)) {
            if (start != std::string_view::npos) out.push_back(s.substr(start, at - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = at;
        }
    }
    // A word that runs to the end of the text has no white space after it to close it.
    if (start != std::string_view::npos) out.push_back(s.substr(start));
    return out;
}

std::string to_upper(std::string_view s) {
    // ASCII text maps as ASCII; skipping ICU there keeps bulk readers fast.
    if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return ascii_upper(s);
    return map_case(s, ucasemap_utf8ToUpper);
}
std::string to_lower(std::string_view s) { return map_case(s, ucasemap_utf8ToLower); }

std::string ascii_upper(std::string_view s) {
    // Sized beforehand because the copy writes through a bare pointer; changing ASCII case keeps
    // the length.
    std::string out(s.size(), '\0');
    copy_ascii_case(s, AsciiCase::upper, out.data());
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s.size(), '\0');
    copy_ascii_case(s, AsciiCase::lower, out.data());
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only A to Z are folded. Bytes of other letters must match exactly, so "Ą" and "ą"
        // differ.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::size_t code_point_count(std::string_view s) noexcept {
    std::size_t n = 0;
    // Each character has exactly one byte that is not a continuation byte, so valid text needs no
    // decoding: "zażółć" is 10 bytes, 4 of them continuations, and counts 6. On ill-formed text
    // the count can differ from what the decoder would step through.
    for (const char c : s)
        if (!is_continuation(static_cast<unsigned char>(c))) ++n;
    return n;
}

std::string_view first_characters(std::string_view s, std::size_t count) noexcept {
    std::size_t pos = 0;
    // Counts code points, so a letter and its combining mark count as two. Text shorter than count
    // comes back whole.
    for (std::size_t n = 0; n < count && pos < s.size(); ++n) next_code_point(s, pos);
    return s.substr(0, pos);
}

bool free_of_controls(std::string_view s) noexcept {
    // Must come first: the decoder turns bad bytes into U+FFFD, which would pass the range test
    // below.
    if (!is_valid_utf8(s)) return false;
    for (std::size_t pos = 0; pos < s.size();) {
        const char32_t c = next_code_point(s, pos);
        // Tab and line breaks are refused too, as are DEL and the controls from U+0080 to U+009F.
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return false;
    }
    return true;
}

}  // namespace korvale::text
