/*
 * Checks a secret's bytes for valid UTF-8 through the text helpers.
 */
#include <string_view>

#include "base/text.hpp"

namespace korvale::platform {

bool secret_is_utf8(std::string_view bytes) noexcept { return text::is_valid_utf8(bytes); }

}  // namespace korvale::platform
