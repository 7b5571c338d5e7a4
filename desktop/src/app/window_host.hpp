#pragma once
// The native window: GTK 3 with one WebKitGTK web view showing the embedded
// front end from korvale://localhost and carrying commands on ipc://.
#include <filesystem>
#include <optional>
#include <string>

namespace korvale::app {

struct WindowOptions {
    std::filesystem::path data_folder;
    // The smoke test: a script evaluated in the page until it answers (see
    // desktop/tests/smoke_check.js). Exit 0 when it passes and a file dialog
    // it opened was closed; exit 1 when it fails or does not pass in time.
    std::optional<std::string> smoke_check;
    // Front-end work: show the page of the Vite development server (with its
    // live reload) instead of the embedded files.
    bool development = false;
};

inline constexpr const char* kDevelopmentUrl = "http://127.0.0.1:1420/";

int run_window(const WindowOptions& options);

}  // namespace korvale::app
