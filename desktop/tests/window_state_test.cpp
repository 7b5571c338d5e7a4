#include <gtest/gtest.h>

#include <filesystem>

#include "shell/window_state.hpp"

namespace korvale::shell {
namespace {

TEST(WindowState, RoundTripsThroughTheFile) {
    auto dir = std::filesystem::temp_directory_path() / ("korvale-window-" + std::to_string(::getpid()));
    auto file = dir / "org.korvale.desktop" / ".window-state.json";
    WindowStates states;
    states["main"] = WindowState{1400, 900, -20, 35, 10, 12, true, true, false, false};
    save_window_states(file, states);
    EXPECT_EQ(load_window_states(file), states);
    std::filesystem::remove_all(dir);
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
    EXPECT_TRUE(parse_window_states("").empty());
    EXPECT_TRUE(parse_window_states("[1,2]").empty());
    EXPECT_TRUE(parse_window_states("{\"main\": 5}").empty());
    auto s = parse_window_states(R"({"main":{"width":-5,"height":"tall","x":99999999999,"maximized":1,"y":-7}})");
    ASSERT_TRUE(s.contains("main"));
    WindowState expected;
    expected.y = -7;
    EXPECT_EQ(s["main"], expected);
}

TEST(WindowState, RestoredStateStaysUsable) {
    WindowState tiny{100, 50, 0, 0, 0, 0, false, false, true, false};
    WindowState s = usable(tiny, 840, 640);
    EXPECT_EQ(s.width, 840u);
    EXPECT_EQ(s.height, 640u);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(usable(WindowState{}, 840, 640), WindowState{});
}

}  // namespace
}  // namespace korvale::shell
