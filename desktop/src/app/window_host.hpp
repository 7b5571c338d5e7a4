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
};

int run_window(const WindowOptions& options);

}  // namespace korvale::app
