#include "update/update_check.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/error_of.hpp"

namespace korvale::update {
namespace {

using testing_support::read_error_of;

TEST(UpdateCheckJson, StateAnswerAndStatus) {
    const State fresh = json::from_text<State>("{}");
    EXPECT_EQ(fresh, State{});
    EXPECT_EQ(json::to_compact(fresh), R"({"enabled":true,"checked_on":"","announced":false,"latest":null,"url":null})");
    EXPECT_EQ(json::from_text<State>(R"({"latest":null})").latest, std::nullopt);
    EXPECT_EQ(read_error_of([&] { json::from_text<State>(R"({"enabled":true,"x":1})"); }),
              "unknown field `x`, expected one of `enabled`, `checked_on`, `announced`, `latest`, `url`");
    EXPECT_EQ(read_error_of([&] { json::from_text<State>(R"({"checked_on":null})"); }),
              "invalid type: null, expected a string");

    EXPECT_EQ(json::from_text<Answer>(R"({"notes":[1,{"a":null}],"version":"0.49.0","extra":true})"),
              (Answer{"0.49.0", std::nullopt}));
    EXPECT_EQ(json::from_text<Answer>("{}"), Answer{});
    EXPECT_EQ(read_error_of([&] { json::from_text<Answer>(R"({"url":null,"url":"x"})"); }), "duplicate field `url`");

    State s;
    s.latest = "0.49.0";
    s.url = "https://example.invalid/korvale";
    EXPECT_EQ(json::to_compact(json::to_value(update_status(s))),
              R"({"current":"0.48.1","enabled":true,"latest":"0.49.0","newer":true,"url":"https://example.invalid/korvale"})");
    EXPECT_EQ(json::to_compact(json::to_value(update_status(State{}))),
              R"({"current":"0.48.1","enabled":true,"latest":null,"newer":false,"url":null})");
}

TEST(UpdateCheck, NewerVersions) {
    const std::pair<const char*, bool> cases[] = {
        {"0.49.0", true},  {"1.0.0", true},       {"0.48.1", false},    {"0.9.9", false},       {"1.0", false},
        {"0.49.0-rc1", false}, {" 0.48.2 ", true}, {"0.48.1.7", false}, {"0.48.2.x", true},    {"+0.+49.+0", true},
        {"0..49", false},  {"4294967296.0.0", false}, {"4294967295.0.0", true}, {"", false},  {"v0.49.0", false},
    };
    for (const auto& [latest, newer] : cases) EXPECT_EQ(is_newer_version(latest, kCurrentVersion), newer) << latest;
}

}  // namespace
}  // namespace korvale::update
