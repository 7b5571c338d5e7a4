#pragma once
// The base-map proxy behind the command basemap: one byte range of the map
// archive or one glyph file from the download server, fetched over the one
// HTTPS client and bounded. Only pieces the server publishes are asked for,
// and no redirect is followed. Texts are English only. Cases:
// desktop/tests/basemap_test.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "http/client.hpp"
#include "requests/basemap_part.hpp"

namespace korvale::shell {

inline constexpr std::uint64_t kMapRangeMax = 4'194'304;      // 4 MiB
inline constexpr std::uint64_t kMapFileEnd = 17'179'869'184;  // 16 GiB
inline constexpr std::uint64_t kMapGlyphsMax = 524'288;       // 512 KiB
inline constexpr std::chrono::seconds kMapRequestLimit{20};

struct MapPartUrl {
    std::string url;
    // First and last byte, inclusive; none for a glyph file.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
};

// Where a piece lives on the server at `server` (scheme, host and port).
// Pure; throws Error with the refusal's text.
MapPartUrl map_part_url(const requests::MapPart& part, std::string_view server);

// The process's map client: the one HTTPS client with its user agent and no
// redirects; the 20 s limit goes on every request.
const http::Client& map_http_client();

// Fetches one piece and gives back its bytes; throws Error with the text the
// page receives.
std::string fetch_map_part(const http::Client& client, const requests::MapPart& part, std::string_view server);

}  // namespace korvale::shell
