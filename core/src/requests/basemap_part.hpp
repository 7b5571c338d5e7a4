#pragma once
// The argument `part` of the shell command basemap: a byte range of the map
// archive or one glyph file, tagged by `kind`. Members that the kind does
// not have are ignored. Texts: core/tests/requests/arguments_test.cpp.
#include <cstdint>
#include <string>
#include <variant>

#include "json/json.hpp"
#include "json/variant.hpp"

namespace korvale::requests {

struct MapRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool operator==(const MapRange&) const = default;
};
constexpr auto json_record(json::type_t<MapRange>) {
    return json::struct_variant<MapRange>("Part::Range", json::field("offset", &MapRange::offset),
                                          json::field("length", &MapRange::length))
        .skipping_unknown();
}

struct MapGlyphs {
    std::string font;
    std::string range;  // first and last code point, "0-255"
    bool operator==(const MapGlyphs&) const = default;
};
constexpr auto json_record(json::type_t<MapGlyphs>) {
    return json::struct_variant<MapGlyphs>("Part::Glyphs", json::field("font", &MapGlyphs::font),
                                           json::field("range", &MapGlyphs::range))
        .skipping_unknown();
}

using MapPart = std::variant<MapRange, MapGlyphs>;
constexpr auto json_variants(json::type_t<MapPart>) {
    return json::internally_tagged<MapPart>("Part", "kind", json::kind<MapRange>("range"),
                                            json::kind<MapGlyphs>("glyphs"));
}

}  // namespace korvale::requests
