#pragma once
// The built front end, carried in the executable (generated from web/dist at
// build time), and what the hosts add to the page when they serve it.
#include <span>
#include <string>
#include <string_view>

namespace korvale::shell {

struct Asset {
    std::string_view key;   // "/index.html", "/assets/index-xxxx.js"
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

// The script every page gets before its own scripts run: the shell marker,
// invoke, callback ids and event delivery. `config` is a JSON object with
// the transport's addresses.
std::string host_script(std::string_view config_json);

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
