// Which base-map pieces the proxy asks the download server for, and which it
// refuses before any traffic.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "shell/basemap.hpp"
#include "support.hpp"

namespace korvale::shell {
namespace {

using requests::MapGlyphs;
using requests::MapPart;
using requests::MapRange;
using Range = std::optional<std::pair<std::uint64_t, std::uint64_t>>;

constexpr std::string_view kServer = "https://maps.example";

// One row of the table: the part to ask for and the outcome it must have. A row with neither an
// https URL nor a range stands for a refusal, and its text is the whole error message.
struct UrlCase {
    MapPart part;
    std::string url_or_error;  // the URL, or the refusal when `range` is not given and the text has no "https"
    Range range = std::nullopt;
};

TEST(MapPartUrl, PublishedPiecesAndRefusals) {
    const std::string archive = "https://maps.example/map/basemap-v4.pmtiles";
    const std::string regular = "https://maps.example/map/fonts/Noto%20Sans%20Regular/";
    // A range is offset and length, but the expected pair is first and last byte, both inclusive:
    // 10 and 4194304 give 10 to 10 + 4194304 - 1 = 4194313. The offset 18446744073709551615 is the
    // largest 64-bit value, so adding a length of 1 would wrap to 0; such a row must still be
    // refused as past the file. For glyphs the URL is built from the parsed numbers, not the given
    // text, which is why "+0-255" and "0-0255" both end in 0-255.pbf.
    const std::vector<UrlCase> cases{
        {MapRange{0, 16384}, archive, Range{{0, 16383}}},
        {MapRange{0, 0}, "map range of 0 bytes"},
        {MapRange{10, 4'194'304}, archive, Range{{10, 4'194'313}}},
        {MapRange{0, 4'194'305}, "map range of 4194305 bytes"},
        {MapRange{17'179'869'183, 1}, archive, Range{{17'179'869'183, 17'179'869'183}}},
        {MapRange{17'179'869'184, 1}, "map range past the file"},
        {MapRange{18'446'744'073'709'551'615ull, 1}, "map range past the file"},
        {MapRange{18'446'744'073'709'551'615ull, 4'194'304}, "map range past the file"},
        {MapGlyphs{"Noto Sans Regular", "0-255"}, regular + "0-255.pbf"},
        {MapGlyphs{"Noto Sans Italic", "256-511"}, "https://maps.example/map/fonts/Noto%20Sans%20Italic/256-511.pbf"},
        {MapGlyphs{"Noto Sans Medium", "8192-8447"},
         "https://maps.example/map/fonts/Noto%20Sans%20Medium/8192-8447.pbf"},
        {MapGlyphs{"Noto Sans Regular", "+0-255"}, regular + "0-255.pbf"},
        {MapGlyphs{"Noto Sans Regular", "0-0255"}, regular + "0-255.pbf"},
        {MapGlyphs{"Noto Sans Regular", "1536-1791"}, "glyph range 1536-1791 is not published"},
        {MapGlyphs{"Noto Sans Regular", "0-256"}, "glyph range 0-256 is not published"},
        {MapGlyphs{"Noto Sans Regular", "0255"}, "glyph range"},
        {MapGlyphs{"Noto Sans Regular", "-255"}, "cannot parse integer from empty string"},
        {MapGlyphs{"Noto Sans Regular", "0-25x"}, "invalid digit found in string"},
        {MapGlyphs{"Noto Sans Regular", "0-255-511"}, "invalid digit found in string"},
        {MapGlyphs{"Noto Sans Regular", "4294967296-255"}, "number too large to fit in target type"},
        {MapGlyphs{"noto sans regular", "0-255"}, "no such map font"},
        {MapGlyphs{"Noto Sans Bold", "0-255"}, "no such map font"},
    };
    for (const auto& c : cases) {
        const bool refused = !c.url_or_error.starts_with("https://");
        try {
            const MapPartUrl got = map_part_url(c.part, kServer);
            EXPECT_FALSE(refused) << "accepted, expected: " << c.url_or_error;
            EXPECT_EQ(got.url, c.url_or_error);
            // Glyph rows leave the range empty, so this also checks that a glyph URL comes back
            // without a byte range.
            EXPECT_EQ(got.range, c.range) << c.url_or_error;
        } catch (const Error& e) {
            // Only Error counts as a refusal. An exception of another type leaves the loop and
            // fails the test.
            EXPECT_TRUE(refused) << e.message();
            EXPECT_EQ(e.message(), c.url_or_error);
        }
    }
}

// The first three rows fail while `part` is being read and so carry the "invalid args" prefix. In
// the last two the argument is well formed, and the refusal stands alone with the same text
// map_part_url gives above.
TEST(BasemapCommand, ArgumentsAreReadBeforeAnyTraffic) {
    testing::Shell shell;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"{}", "invalid args `part` for command `basemap`: command basemap missing required key part"},
        {R"({"part":{"kind":"tiles"}})",
         "invalid args `part` for command `basemap`: unknown variant `tiles`, expected `range` or `glyphs`"},
        {R"({"part":{"kind":"range","offset":-1,"length":1}})",
         "invalid args `part` for command `basemap`: invalid value: integer `-1`, expected u64"},
        // Refused by the allow-list: no request leaves the machine.
        {R"({"part":{"kind":"range","offset":0,"length":0}})", "map range of 0 bytes"},
        {R"({"part":{"kind":"glyphs","font":"Noto Sans Regular","range":"1536-1791"}})",
         "glyph range 1536-1791 is not published"},
    };
    for (const auto& [args, expected] : cases) {
        const Reply r = shell.call("basemap", args);
        EXPECT_FALSE(r.ok) << args;
        EXPECT_FALSE(r.bytes) << args;
        // A string is compared without its JSON quotes; anything else is compared as the written
        // body, so an unexpected reply shows up in the failure output.
        EXPECT_EQ(r.value.is_string() ? r.value.as_string() : r.body(), expected) << args;
    }
}

}  // namespace
}  // namespace korvale::shell
