/*
 * Checks how window placement is kept between runs: the JSON it is written as, what the reader
 * accepts, where the file lives, and how a restored or wanted size is adjusted. Saving and loading
 * go through a real file, while the parsing and writing tests work on text alone. Damaged input
 * must give defaults or an empty map, so that a bad file costs the saved placement and nothing
 * more.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/window_state.hpp"

namespace korvale::shell {
namespace {

TEST(WindowState, RoundTripsThroughTheFile) {
    // The process id keeps test processes running at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("korvale-window-" + std::to_string(::getpid()));
    auto file = dir / "org.korvale.desktop" / ".window-state.json";
    WindowStates states;
    // Nearly every value differs from its default, so a member lost on the way shows up; x = -20
    // checks that the sign survives.
    states["main"] = WindowState{1400, 900, -20, 35, 10, 12, true, true, false, false};
    save_window_states(file, states);
    EXPECT_EQ(load_window_states(file), states);
    std::filesystem::remove_all(dir);
    // With the folder gone, loading gives an empty map instead of an error.
    EXPECT_TRUE(load_window_states(file).empty());
}

TEST(WindowState, WritesPrettyMembersInOrder) {
    WindowStates states{{"main", WindowState{}}};
    EXPECT_EQ(write_window_states(states),
              "{\n  \"main\": {\n    \"width\": 1280,\n    \"height\": 850,\n    \"x\": 0,\n    \"y\": 0,\n"
              "    \"prev_x\": 0,\n    \"prev_y\": 0,\n    \"maximized\": false,\n    \"visible\": true,\n"
              "    \"decorated\": true,\n    \"fullscreen\": false\n  }\n}");
}

TEST(WindowState, DamagedFilesNeverStopTheWindow) {
    // In order: no text, a wrong top-level kind, an entry that is no object, a cut-off object,
    // null, and a key that is not valid UTF-8.
    for (const char* text : {"", "[1,2]", "{\"main\": 5}", "{\"main\":{}", "null", "{\"m\xffin\":{}}"}) {
        EXPECT_TRUE(parse_window_states(text).empty()) << text;
    }
    // Each member on its own: a refused one keeps its default.
    auto s = parse_window_states(R"({"main":{"width":-5,"height":"tall","x":99999999999,"maximized":1,"y":-7}})");
    ASSERT_TRUE(s.contains("main"));
    WindowState expected;
    expected.y = -7;
    EXPECT_EQ(s["main"], expected);

    // The array under "other" is dropped without losing "main". 1400.0 is refused as a width
    // because it is written as a fraction, and -2147483649 is one below the 32-bit minimum.
    s = parse_window_states(
        R"({"other":[1],"main":{"width":1400.0,"height":900,"prev_y":-2147483649,"fullscreen":true,"extra":[1]}})");
    EXPECT_EQ(s.size(), 1u);
    expected = WindowState{};
    expected.height = 900;
    expected.fullscreen = true;
    EXPECT_EQ(s["main"], expected);
}

TEST(WindowState, LivesInTheConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(window_state_path(), std::filesystem::path("/cfg/org.korvale.desktop/.window-state.json"));
    if (saved)
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(WindowState, RestoredStateStaysUsable) {
    WindowState tiny{100, 50, 0, 0, 0, 0, false, false, true, false};
    WindowState s = usable(tiny, 840, 640);
    EXPECT_EQ(s.width, 840u);
    EXPECT_EQ(s.height, 640u);
    EXPECT_TRUE(s.visible);
    // The default 1280 by 850 is already above the least size and comes back unchanged.
    EXPECT_EQ(usable(WindowState{}, 840, 640), WindowState{});
}

TEST(WindowState, AWindowFitsTheWorkArea) {
    const WindowSize least{840, 640};
    struct Case {
        WindowSize wanted, area, opened;
    };
    const Case cases[] = {
        {{1280, 850}, {1920, 1080}, {1280, 850}},  // room enough: as wanted
        {{1280, 850}, {1280, 800}, {1280, 800}},   // a short screen: the height fits it
        {{1280, 850}, {1024, 768}, {1024, 768}},  {{1280, 850}, {800, 600}, {840, 640}},  // never below the least size
        {{1280, 850}, {0, 0}, {1280, 850}},                                               // no work area known
    };
    for (const Case& c : cases) {
        const WindowSize got = fitted(c.wanted, c.area, least);
        EXPECT_EQ(got, c.opened) << c.area.width << "x" << c.area.height << " gave " << got.width << "x" << got.height;
    }
}

}  // namespace
}  // namespace korvale::shell
