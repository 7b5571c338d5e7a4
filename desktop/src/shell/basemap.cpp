/*
 * Turns a requested map piece into an address on the given server and downloads it. The piece is
 * checked against fixed limits and lists while its address is built, so a refused one throws
 * before any request is sent. The fetch then derives its size cap and the status it accepts from
 * that result, depending on whether it holds a byte range.
 */
#include "shell/basemap.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/integer.hpp"
#include "http/service_failure.hpp"

namespace korvale::shell {

namespace {

constexpr std::string_view kArchivePath = "/map/basemap-v4.pmtiles";
constexpr std::array<std::string_view, 3> kFonts = {"Noto Sans Regular", "Noto Sans Medium", "Noto Sans Italic"};
constexpr std::array<std::uint32_t, 8> kGlyphStarts = {0, 256, 512, 768, 1024, 1280, 7680, 8192};

std::uint32_t glyph_bound(std::string_view side) {
    auto value = parse_u64(side);
    if (!value) throw Error(value.error());
    if (*value > 0xFFFF'FFFFull) throw Error("number too large to fit in target type");
    return static_cast<std::uint32_t>(*value);
}

MapPartUrl range_url(const requests::MapRange& r, std::string_view server) {
    if (r.length == 0 || r.length > kMapRangeMax) throw Error(fmt::format("map range of {} bytes", r.length));
    // Subtracting avoids the overflow that offset + length could hit with a huge offset; the
    // length check above keeps the difference from going below zero. The last byte is inclusive:
    // offset 100 with length 50 gives 100 to 149.
    if (r.offset > kMapFileEnd - r.length) throw Error("map range past the file");
    return {fmt::format("{}{}", server, kArchivePath), std::pair{r.offset, r.offset + r.length - 1}};
}

MapPartUrl glyphs_url(const requests::MapGlyphs& g, std::string_view server) {
    if (std::find(kFonts.begin(), kFonts.end(), g.font) == kFonts.end()) throw Error("no such map font");
    const auto hyphen = g.range.find('-');
    if (hyphen == std::string::npos) throw Error("glyph range");
    const auto start = glyph_bound(std::string_view(g.range).substr(0, hyphen));
    const auto end = glyph_bound(std::string_view(g.range).substr(hyphen + 1));
    const bool published = std::find(kGlyphStarts.begin(), kGlyphStarts.end(), start) != kGlyphStarts.end();
    // The start is looked up first, so adding 255 cannot wrap. "256-511" passes; "256-512" and
    // "100-355" are refused.
    if (!published || end != start + 255) throw Error(fmt::format("glyph range {} is not published", g.range));
    std::string font;
    // The name has already matched the font list, so spaces are all that needs escaping: "Noto
    // Sans Italic" becomes "Noto%20Sans%20Italic".
    for (char c : g.font) font += c == ' ' ? std::string_view("%20") : std::string_view(&c, 1);
    return {fmt::format("{}/map/fonts/{}/{}-{}.pbf", server, font, start, end), std::nullopt};
}

}  // namespace

MapPartUrl map_part_url(const requests::MapPart& part, std::string_view server) {
    if (const auto* r = std::get_if<requests::MapRange>(&part)) return range_url(*r, server);
    return glyphs_url(std::get<requests::MapGlyphs>(part), server);
}

const http::Client& map_http_client() { return http::curl_client(); }

std::string fetch_map_part(const http::Client& client, const requests::MapPart& part, std::string_view server) {
    const MapPartUrl where = map_part_url(part, server);
    http::Request request;
    request.url = where.url;
    request.total_limit = kMapRequestLimit;
    if (where.range)
        request.headers.emplace_back("Range", fmt::format("bytes={}-{}", where.range->first, where.range->second));
    // Both ends are inclusive, hence the 1: bytes 100 to 149 allow 50.
    const std::uint64_t cap = where.range ? where.range->second - where.range->first + 1 : kMapGlyphsMax;

    auto read = http::read_all(client, request, cap);
    if (!read) throw http::service_failure(read.error());
    // The status is judged first: a 200 to a range request is the whole
    // archive, and an error page is never the piece.
    const int status = read->response.head.status;
    // A range must be answered with exactly 206, while a glyph file may come with any status from
    // 200 to 299.
    if (where.range ? status != 206 : status < 200 || status > 299)
        throw Error(fmt::format("map server answered {}", http::status_text(status)));
    if (read->problem == http::ReadProblem::too_large) throw Error("map answer too large");
    if (read->body_failure) throw http::service_failure(*read->body_failure);
    return std::move(read->response.body);
}

}  // namespace korvale::shell
