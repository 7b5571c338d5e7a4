#pragma once
// The Unicode pieces the openers need, kept apart because base/text.hpp's
// namespace `text` and base/messages.hpp's function `text` cannot share one
// translation unit.
#include <string>
#include <string_view>

namespace korvale::shell {

std::string_view trim_white_space(std::string_view s);
// Control characters (U+0000-001F, U+007F-009F) removed, then at most
// `limit` characters kept.
std::string without_controls(std::string_view s, std::size_t limit);
std::string upper_ascii(std::string_view s);

}  // namespace korvale::shell
