#pragma once
// The built front end, carried in the executable (generated from web/dist at
// build time), and what the hosts add to the page when they serve it.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace korvale::shell {

struct Asset {
    std::string_view key;  // "/index.html", "/assets/index-xxxx.js"
    std::string_view mime;
    std::string_view packed;  // brotli
    std::size_t size;         // of the plain file
};

// The plain file. Throws korvale::Error when the stored bytes do not
// decompress to the recorded size.
std::string contents(const Asset& asset);

std::span<const Asset> assets();
// "/" means "/index.html"; a query or fragment is ignored.
const Asset* find_asset(std::string_view path);

// The transport's addresses, as the host script reads them.
struct HostConfig {
    std::string ipc;                    // base URL of the command channel
    std::optional<std::string> events;  // the event stream; none when the host delivers events itself
};
constexpr auto json_record(json::type_t<HostConfig>) {
    return json::record<HostConfig>("HostConfig", json::field("ipc", &HostConfig::ipc),
                                    json::optional("events", &HostConfig::events).omit_if_none());
}

// The script every page gets before its own scripts run: the shell marker,
// invoke, callback ids and event delivery.
std::string host_script(const HostConfig& config);

inline constexpr std::string_view kAppOrigin = "korvale://localhost";
inline constexpr std::string_view kIpcBase = "ipc://localhost/";

// The window's policy. `ipc:` is the command scheme of the window; the
// loopback host answers commands on its own origin instead.
inline constexpr std::string_view kContentPolicy =
    "default-src 'self'; connect-src ipc: http://ipc.localhost; img-src 'self' data:; "
    "style-src 'self' 'unsafe-inline'; object-src 'none'; base-uri 'none'; frame-src 'none'";
inline constexpr std::string_view kLoopbackContentPolicy =
    "default-src 'self'; connect-src 'self'; img-src 'self' data:; "
    "style-src 'self' 'unsafe-inline'; object-src 'none'; base-uri 'none'; frame-src 'none'";

// index.html with `head_html` placed first in its <head>, so that it runs
// before the page's module scripts.
std::string with_head_first(std::string_view html, std::string_view head_html);

}  // namespace korvale::shell
