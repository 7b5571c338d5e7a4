/*
 * Reads and writes the window states file and adjusts a state or size before a window uses it.
 * Loading passes the file's text to the parser, which falls back to defaults instead of failing;
 * saving reports its errors by throwing.
 */
#include "shell/window_state.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/error.hpp"
#include "base/files.hpp"
#include "platform/data_folder.hpp"
#include "shell/fields.hpp"

namespace korvale::shell {

WindowStates parse_window_states(std::string_view text) {
    WindowStates states;
    json::Value doc;
    try {
        doc = json::parse_value(as_bytes(text));
    } catch (const Error&) {
        return states;
    }
    if (!doc.is_object()) return states;
    for (const auto& [label, entry] : doc.members()) {
        if (!entry.is_object()) continue;
        WindowState s;
        // Both callbacks do nothing, so whatever read_members reports through them is ignored
        // here.
        read_members(
            entry, s, [](std::string_view) {}, [](std::string_view, const std::string&) {});
        states[label] = s;
    }
    return states;
}

std::string write_window_states(const WindowStates& states) { return json::to_pretty(states); }

std::filesystem::path window_state_path() {
    return platform::xdg_folder("XDG_CONFIG_HOME", ".config") / "org.korvale.desktop" / ".window-state.json";
}

WindowStates load_window_states(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened, as on a first start, gives an empty map.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return parse_window_states(text.str());
}

void save_window_states(const std::filesystem::path& file, const WindowStates& states) {
    files::create_private_folders(file.parent_path());
    files::write_atomic(file, write_window_states(states));
}

WindowState usable(WindowState s, std::uint32_t min_width, std::uint32_t min_height) {
    s.width = std::max(s.width, min_width);
    s.height = std::max(s.height, min_height);
    s.visible = true;
    return s;
}

WindowSize fitted(WindowSize wanted, WindowSize area, WindowSize least) {
    const auto fit = [](std::uint32_t w, std::uint32_t a, std::uint32_t l) {
        // An area of 0 sets no bound. The least size is applied last and wins: 850 wanted with a
        // least of 600 gives 700 on an area of 700, but 600 on one of 500.
        return std::max(a > 0 ? std::min(w, a) : w, l);
    };
    return {fit(wanted.width, area.width, least.width), fit(wanted.height, area.height, least.height)};
}

}  // namespace korvale::shell
