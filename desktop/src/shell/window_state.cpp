#include "shell/window_state.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/files.hpp"

namespace korvale::shell {

namespace {

template <class T>
void take(const nlohmann::json& o, const char* key, T& out) {
    auto it = o.find(key);
    if (it == o.end()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) out = it->get<bool>();
    } else if constexpr (std::is_unsigned_v<T>) {
        if (it->is_number_unsigned() && it->get<std::uint64_t>() <= UINT32_MAX) out = it->get<T>();
    } else {
        if (it->is_number_integer() && it->get<std::int64_t>() >= INT32_MIN && it->get<std::int64_t>() <= INT32_MAX) {
            out = it->get<T>();
        }
    }
}

}  // namespace

WindowStates parse_window_states(std::string_view text) {
    WindowStates states;
    auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object()) return states;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& o = it.value();
        if (!o.is_object()) continue;
        WindowState s;
        take(o, "width", s.width);
        take(o, "height", s.height);
        take(o, "x", s.x);
        take(o, "y", s.y);
        take(o, "prev_x", s.prev_x);
        take(o, "prev_y", s.prev_y);
        take(o, "maximized", s.maximized);
        take(o, "visible", s.visible);
        take(o, "decorated", s.decorated);
        take(o, "fullscreen", s.fullscreen);
        states[it.key()] = s;
    }
    return states;
}

std::string write_window_states(const WindowStates& states) {
    // ordered_json keeps the members in the file's documented order.
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [label, s] : states) {
        doc[label] = {{"width", s.width},         {"height", s.height},       {"x", s.x},
                      {"y", s.y},                 {"prev_x", s.prev_x},       {"prev_y", s.prev_y},
                      {"maximized", s.maximized}, {"visible", s.visible},     {"decorated", s.decorated},
                      {"fullscreen", s.fullscreen}};
    }
    return doc.dump(2);
}

std::filesystem::path window_state_path() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return base / "org.korvale.desktop" / ".window-state.json";
}

WindowStates load_window_states(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return parse_window_states(text.str());
}

void save_window_states(const std::filesystem::path& file, const WindowStates& states) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    files::write_atomic(file, write_window_states(states));
}

WindowState usable(WindowState s, std::uint32_t min_width, std::uint32_t min_height) {
    s.width = std::max(s.width, min_width);
    s.height = std::max(s.height, min_height);
    s.visible = true;
    return s;
}

}  // namespace korvale::shell
