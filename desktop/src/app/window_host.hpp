#pragma once
// The native window: GTK 3 with one WebKitGTK web view showing the embedded
// front end from korvale://localhost and carrying commands on ipc://.
#include <filesystem>
#include <string>

namespace korvale::app {

struct WindowOptions {
    std::filesystem::path data_folder;
    // Exit 0 once the page has rendered and set_language has reached the
    // back end; exit 1 when that does not happen in time.
    bool smoke_test = false;
    // Front-end work: show the page of the Vite development server (with its
    // live reload) instead of the embedded files.
    bool development = false;
};

inline constexpr const char* kDevelopmentUrl = "http://127.0.0.1:1420/";

int run_window(const WindowOptions& options);

}  // namespace korvale::app
