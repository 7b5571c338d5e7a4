#pragma once
// The WSJT-X listener's settings and what it reports since it last started.
// The settings reader checks JSON types and ranges only.
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.hpp"

namespace korvale::wsjtx {

// A missing key takes the value of the default record (the one built here).
struct Preferences {
    bool enabled = false;
    std::uint16_t port = 2237;
    std::string multicast;  // kept as read; trimmed only when the listener starts
    bool operator==(const Preferences&) const = default;
};

// Only written; every member always present, null when it has no value.
struct Status {
    bool listening = false;
    std::optional<std::string> client;
    std::optional<std::string> version;
    std::optional<std::int64_t> heard_at;  // seconds since 1970-01-01 00:00 UTC
    std::uint32_t logged = 0;
    std::uint32_t duplicates = 0;
    std::optional<std::string> last;
    std::optional<std::string> error;
    bool operator==(const Status&) const = default;
};

constexpr auto json_record(json::type_t<Preferences>) {
    return json::record<Preferences>("Preferences", json::defaulted("enabled", &Preferences::enabled),
                                     json::defaulted("port", &Preferences::port),
                                     json::defaulted("multicast", &Preferences::multicast));
}
constexpr auto json_record(json::type_t<Status>) {
    return json::record<Status>("Status", json::field("listening", &Status::listening),
                                json::optional("client", &Status::client), json::optional("version", &Status::version),
                                json::optional("heard_at", &Status::heard_at), json::field("logged", &Status::logged),
                                json::field("duplicates", &Status::duplicates), json::optional("last", &Status::last),
                                json::optional("error", &Status::error));
}

}  // namespace korvale::wsjtx
