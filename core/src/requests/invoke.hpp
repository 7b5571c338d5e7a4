#pragma once
// The argument `request` of the shell commands that carry a request
// (desktop_request, mobile_request, field_request): found in the command's
// argument object and read, every failure worded as the command channel
// words an argument's: "invalid args `request` for command `{command}`:
// {message}", where message is the reader's text, or "command {command}
// missing required key request" when there is no such member, or "command
// {command} expected a value for key request but the IPC call used a bytes
// payload" when the call carried raw bytes (arguments null).
#include <string_view>

#include "base/error.hpp"
#include "json/json.hpp"

namespace korvale::requests {

Error invalid_request_argument(std::string_view command, std::string_view message);
const json::Value& request_argument(const json::Value* arguments, std::string_view command);

// The member read by `read`, a function of its value.
template <class Read>
auto read_request_argument_with(const json::Value* arguments, std::string_view command, Read&& read) {
    const json::Value& request = request_argument(arguments, command);
    try {
        return read(request);
    } catch (const Error& e) {
        throw invalid_request_argument(command, e.message());
    }
}

template <class T>
T read_request_argument(const json::Value* arguments, std::string_view command) {
    return read_request_argument_with(arguments, command, [](const json::Value& v) { return json::from_value<T>(v); });
}

}  // namespace korvale::requests
