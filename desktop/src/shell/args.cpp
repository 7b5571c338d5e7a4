#include "shell/args.hpp"

#include <fmt/format.h>

namespace korvale::shell {

Error argument_error(std::string_view command, std::string_view key, std::string_view detail) {
    return Error(fmt::format("invalid args `{}` for command `{}`: {}", key, command, detail));
}

std::string describe_unexpected(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case Json::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case Json::value_t::number_float: return fmt::format("floating point `{}`", value.get<double>());
        case Json::value_t::string: return fmt::format("string {}", value.dump());
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

namespace {

const Json& member(const Json& args, std::string_view command, std::string_view key) {
    if (args.is_object()) {
        auto it = args.find(key);
        if (it != args.end()) return *it;
    }
    throw argument_error(command, key, fmt::format("command {} missing required key {}", command, key));
}

[[noreturn]] void mismatch(const Json& v, std::string_view command, std::string_view key, std::string_view expected) {
    throw argument_error(command, key, fmt::format("invalid type: {}, expected {}", describe_unexpected(v), expected));
}

}  // namespace

bool arg_bool(const Json& args, std::string_view command, std::string_view key) {
    const Json& v = member(args, command, key);
    if (!v.is_boolean()) mismatch(v, command, key, "a boolean");
    return v.get<bool>();
}

std::string arg_string(const Json& args, std::string_view command, std::string_view key) {
    const Json& v = member(args, command, key);
    if (!v.is_string()) mismatch(v, command, key, "a string");
    return v.get<std::string>();
}

const Json& arg_value(const Json& args, std::string_view command, std::string_view key) {
    return member(args, command, key);
}

std::optional<std::string> arg_optional_string(const Json& args, std::string_view command, std::string_view key) {
    const Json& v = member(args, command, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) mismatch(v, command, key, "a string or null");
    return v.get<std::string>();
}

}  // namespace korvale::shell
