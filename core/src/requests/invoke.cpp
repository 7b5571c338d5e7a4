/*
 * Finds the `request` member in a command's arguments and words the failures.
 */
#include "requests/invoke.hpp"

#include <fmt/format.h>

namespace korvale::requests {

Error invalid_request_argument(std::string_view command, std::string_view message) {
    return Error(fmt::format("invalid args `request` for command `{}`: {}", command, message));
}

// The result refers into `arguments`, which has to outlive it.
const json::Value& request_argument(const json::Value* arguments, std::string_view command) {
    if (!arguments)
        throw invalid_request_argument(
            command,
            fmt::format("command {} expected a value for key request but the IPC call used a bytes payload", command));
    // Arguments that are an array or a string are not searched; they end in the missing-key error,
    // as an object without `request` does.
    const json::Value* request = arguments->is_object() ? arguments->find("request") : nullptr;
    if (!request)
        throw invalid_request_argument(command, fmt::format("command {} missing required key request", command));
    return *request;
}

}  // namespace korvale::requests
