#pragma once
// Reading one command argument from the invocation's argument object.
// Failures carry the channel's own texts, so the page sees the same wording
// whichever command reads the argument.
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "shell/reply.hpp"

namespace korvale::shell {

// "invalid args `{key}` for command `{command}`: {detail}"
Error argument_error(std::string_view command, std::string_view key, std::string_view detail);

// Describes a JSON value the way the reader's mismatch texts do:
// "string \"true\"", "integer `5`", "null", "map", ...
std::string describe_unexpected(const Json& value);

// The member `key` of args as the given type, or an argument_error: the
// missing-key detail when absent, else "invalid type: ..., expected ...".
bool arg_bool(const Json& args, std::string_view command, std::string_view key);
std::string arg_string(const Json& args, std::string_view command, std::string_view key);
// Any JSON value, null included; only absence fails.
const Json& arg_value(const Json& args, std::string_view command, std::string_view key);
// Text or null; absence fails.
std::optional<std::string> arg_optional_string(const Json& args, std::string_view command, std::string_view key);

}  // namespace korvale::shell
