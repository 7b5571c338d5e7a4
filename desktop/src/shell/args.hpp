#pragma once
// Reading a command's arguments. Each command describes its arguments once,
// as a record with a field table (json_record); each field is one argument,
// read from the member of the invocation's argument object that it names
// (shell/fields.hpp). Failures carry the channel's texts, so the page sees
// the same wording whichever command reads the argument:
//   "invalid args `{key}` for command `{command}`: {detail}"
// where detail is "command {command} missing required key {key}" for an
// absent argument that is not optional, else the JSON reader's message.
// Argument texts are English whatever the message language. Table:
// desktop/tests/commands_test.cpp.
#include <string_view>

#include "base/error.hpp"
#include "shell/fields.hpp"

namespace korvale::shell {

Error argument_error(std::string_view command, std::string_view key, std::string_view detail);
Error missing_argument(std::string_view command, std::string_view key);

// Arguments are read in the order of the record's fields; the first failure
// is the answer.
template <class Args>
Args read_args(const json::Value& args, std::string_view command) {
    Args out{};
    read_members(
        args, out, [&](std::string_view key) { throw missing_argument(command, key); },
        [&](std::string_view key, const std::string& message) { throw argument_error(command, key, message); });
    return out;
}

}  // namespace korvale::shell
