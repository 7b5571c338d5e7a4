#pragma once
// The window's size, position and flags, kept in .window-state.json (one
// member per window label) so the next start opens the window as it was.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace korvale::shell {

struct WindowState {
    std::uint32_t width = 1280;
    std::uint32_t height = 850;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t prev_x = 0;
    std::int32_t prev_y = 0;
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;
    bool operator==(const WindowState&) const = default;
};
// The file's members, in the order they are written.
constexpr auto json_record(json::type_t<WindowState>) {
    return json::record<WindowState>(
        "WindowState", json::defaulted("width", &WindowState::width), json::defaulted("height", &WindowState::height),
        json::defaulted("x", &WindowState::x), json::defaulted("y", &WindowState::y),
        json::defaulted("prev_x", &WindowState::prev_x), json::defaulted("prev_y", &WindowState::prev_y),
        json::defaulted("maximized", &WindowState::maximized), json::defaulted("visible", &WindowState::visible),
        json::defaulted("decorated", &WindowState::decorated), json::defaulted("fullscreen", &WindowState::fullscreen));
}

using WindowStates = std::map<std::string, WindowState>;

// Each member is read on its own (shell/fields.hpp): one that is missing or
// that its field refuses (wrong type, out of range) keeps its default; a
// window entry that is not an object is left out, and a file that is not a
// JSON object gives no states, so a damaged file never stops the window
// from opening.
WindowStates parse_window_states(std::string_view text);
std::string write_window_states(const WindowStates& states);  // pretty JSON

// The XDG config folder ($XDG_CONFIG_HOME or ~/.config) joined with
// org.korvale.desktop/.window-state.json.
std::filesystem::path window_state_path();

WindowStates load_window_states(const std::filesystem::path& file);
// Throws korvale::Error when the file cannot be written.
void save_window_states(const std::filesystem::path& file, const WindowStates& states);

// Clamped to the window's minimum size, and never hidden: a restored state
// must leave the only window usable.
WindowState usable(WindowState s, std::uint32_t min_width, std::uint32_t min_height);

struct WindowSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const WindowSize&) const = default;
};
// The size a window opens with on a screen whose work area may be smaller:
// no larger than the area, so that its bottom edge (the navigation's last
// item, the status bar) stays on the screen, and never below the least size.
WindowSize fitted(WindowSize wanted, WindowSize area, WindowSize least);

}  // namespace korvale::shell
