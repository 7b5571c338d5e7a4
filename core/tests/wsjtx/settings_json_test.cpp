#include "wsjtx/settings.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/error_of.hpp"

namespace korvale::wsjtx {
namespace {

using testing_support::read_error_of;

TEST(WsjtxJson, PreferencesAndStatus) {
    const Preferences empty = json::from_text<Preferences>("{}");
    EXPECT_EQ(empty, Preferences{});
    EXPECT_EQ(json::to_compact(empty), R"({"enabled":false,"port":2237,"multicast":""})");
    EXPECT_EQ(json::to_compact(json::to_value(empty)), R"({"enabled":false,"multicast":"","port":2237})");
    const Preferences spaced = json::from_text<Preferences>(R"({"multicast":" 239.1.1.1 ","port":80})");
    EXPECT_EQ(json::to_compact(spaced), R"({"enabled":false,"port":80,"multicast":" 239.1.1.1 "})");
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"port":2237.0})", "invalid type: floating point `2237.0`, expected u16"},
        {R"({"port":"2237"})", "invalid type: string \"2237\", expected u16"},
        {R"({"port":-1})", "invalid value: integer `-1`, expected u16"},
        {R"({"port":65536})", "invalid value: integer `65536`, expected u16"},
        {R"({"multicast":null})", "invalid type: null, expected a string"},
        {R"({"Port":1})", "unknown field `Port`, expected one of `enabled`, `port`, `multicast`"},
        {"null", "invalid type: null, expected struct Preferences"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(read_error_of([&] { json::from_text<Preferences>(input); }), expected) << input;

    EXPECT_EQ(
        json::to_compact(json::to_value(Status{})),
        R"({"client":null,"duplicates":0,"error":null,"heard_at":null,"last":null,"listening":false,"logged":0,"version":null})");
    const Status heard{true, "WSJT-X", "2.7.0", 1767225600, 3, 1, "SP5ABC · 20m · FT8", std::nullopt};
    EXPECT_EQ(json::to_compact(json::to_value(heard)),
              R"({"client":"WSJT-X","duplicates":1,"error":null,"heard_at":1767225600,"last":"SP5ABC · 20m · FT8",)"
              R"("listening":true,"logged":3,"version":"2.7.0"})");
}

}  // namespace
}  // namespace korvale::wsjtx
