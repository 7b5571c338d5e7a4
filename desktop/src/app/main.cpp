// korvale-desktop: the application window, or with --browser-host the
// loopback host that serves the same front end and commands to a browser.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "app/window_host.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/memory.hpp"
#include "base/threads.hpp"
#include "platform/data_folder.hpp"
#include "shell/host_process.hpp"

namespace {

using namespace korvale;

constexpr std::size_t kSmokeScriptLimit = 1 << 20;

void usage() {
    std::cerr << "usage: korvale-desktop [--smoke-test SCRIPT] [--dev]\n"
                 "       korvale-desktop --browser-host [--test-events]\n";
}

// The browser host draws no window, so it runs as korvale-browser-host
// where that program lies beside this one: this process has the window's
// libraries mapped, and they would stay resident for as long as the host
// runs. The same process id goes on, so whoever started this one keeps
// its handle. Returns only where there is no such program to run.
void become_browser_host(char** argv) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return;
    std::string host = (self.parent_path() / "korvale-browser-host").string();
    if (::access(host.c_str(), X_OK) != 0) return;
    argv[0] = host.data();
    ::execv(host.c_str(), argv);
    std::cerr << "korvale: cannot run " << host << ": " << std::strerror(errno) << ", serving from this process\n";
}

}  // namespace

int main(int argc, char** argv) {
    set_up_process_heap();
    bool browser = false, test_events = false, development = false;
    const char* smoke_script = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--browser-host") {
            browser = true;
        } else if (a == "--test-events") {
            test_events = true;
        } else if (a == "--smoke-test" && i + 1 < argc) {
            smoke_script = argv[++i];
        } else if (a == "--dev") {
            development = true;
        } else {
            usage();
            return 2;
        }
    }
    int code = 1;
    try {
        if (browser) {
            become_browser_host(argv);
            code = shell::run_browser_host(test_events);
        } else {
            app::WindowOptions options;
            options.data_folder = platform::data_folder();
            if (smoke_script) options.smoke_check = files::read_capped(smoke_script, kSmokeScriptLimit);
            options.development = development;
            code = app::run_window(options);
        }
    } catch (...) {
        std::cerr << "cannot start korvale desktop: " << current_error().full_text() << std::endl;
    }
    // The logbooks are closed by now, which tells every thread they started
    // to stop; none may outlive main.
    return leave_process(code);
}
