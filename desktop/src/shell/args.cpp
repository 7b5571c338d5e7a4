/*
 * Builds the refusal texts for a command's arguments; the missing-key text is passed as the detail
 * of the general one, so it names command and key twice.
 */
#include "shell/args.hpp"

#include <fmt/format.h>

namespace korvale::shell {

Error argument_error(std::string_view command, std::string_view key, std::string_view detail) {
    return Error(fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail));
}

Error missing_argument(std::string_view command, std::string_view key) {
    return argument_error(command, key, fmt::format("command {} missing required key {}", command, key));
}

}  // namespace korvale::shell
