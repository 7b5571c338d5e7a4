#pragma once
// The WSJT-X listener's settings and what it reports since it last started.
// The settings reader checks JSON types and ranges only.
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.hpp"
#include "wsjtx/listener_text.hpp"

namespace korvale::wsjtx {

// A missing key takes the value of the default record (the one built here).
struct Preferences {
    bool enabled = false;
    std::uint16_t port = 2237;
    std::string multicast;  // kept as read; trimmed only when the listener starts
    bool operator==(const Preferences&) const = default;
};

// Whether the program last heard is still there: it is connected while
// its datagrams come, closed once it said so, and silent after three
// heartbeat intervals without a datagram.
enum class ProgramPresence : std::uint8_t { none, connected, closed, silent };

// Only written; every member always present, null when it has no value.
struct Status {
    bool listening = false;
    std::optional<std::string> client;
    std::optional<std::string> version;
    std::optional<std::int64_t> heard_at;  // seconds since 1970-01-01 00:00 UTC
    std::uint32_t logged = 0;
    std::uint32_t duplicates = 0;
    std::optional<std::string> last;
    std::optional<ListenerText> error;
    ProgramPresence connection = ProgramPresence::none;
    // Datagrams of these programs that came to an address of this computer
    // other than the group or loopback, and were not taken: the sender of
    // the last, as an IPv4 address.
    std::uint32_t refused = 0;
    std::optional<std::string> refused_from;
    // The sender of the last is this computer (one of its own addresses).
    bool refused_local = false;
    // The interfaces the group could not be joined on, and why; what comes
    // in through them is not heard.
    std::optional<ListenerText> not_joined;
    bool operator==(const Status&) const = default;
};

constexpr auto json_enum(json::type_t<ProgramPresence>) {
    return json::enumeration<ProgramPresence>({{ProgramPresence::none, "none"},
                                               {ProgramPresence::connected, "connected"},
                                               {ProgramPresence::closed, "closed"},
                                               {ProgramPresence::silent, "silent"}});
}

constexpr auto json_record(json::type_t<Preferences>) {
    return json::record<Preferences>("Preferences", json::defaulted("enabled", &Preferences::enabled),
                                     json::defaulted("port", &Preferences::port),
                                     json::defaulted("multicast", &Preferences::multicast));
}
constexpr auto json_record(json::type_t<Status>) {
    return json::record<Status>(
        "Status", json::field("listening", &Status::listening), json::optional("client", &Status::client),
        json::optional("version", &Status::version), json::optional("heard_at", &Status::heard_at),
        json::field("logged", &Status::logged), json::field("duplicates", &Status::duplicates),
        json::optional("last", &Status::last), json::optional("error", &Status::error),
        json::field("connection", &Status::connection), json::field("refused", &Status::refused),
        json::optional("refused_from", &Status::refused_from), json::field("refused_local", &Status::refused_local),
        json::optional("not_joined", &Status::not_joined));
}

}  // namespace korvale::wsjtx
