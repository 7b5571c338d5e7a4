/*
 * Stateless text helpers: two pass straight on to base/text.hpp, and the third filters control
 * characters one code point at a time.
 */
#include "shell/text_parts.hpp"

#include "base/text.hpp"

namespace korvale::shell {

std::string_view trim_white_space(std::string_view s) { return text::trim(s); }

std::string without_controls(std::string_view s, std::size_t limit) {
    std::string out;
    std::size_t pos = 0;
    std::size_t kept = 0;
    while (pos < s.size() && kept < limit) {
        char32_t c = text::next_code_point(s, pos);
        if (c <= 0x1f || (c >= 0x7f && c <= 0x9f)) continue;
        text::append_utf8(out, c);
        // Counts kept characters, not bytes, so a multi-byte character is never cut.
        ++kept;
    }
    return out;
}

std::string upper_ascii(std::string_view s) { return text::ascii_upper(s); }

}  // namespace korvale::shell
