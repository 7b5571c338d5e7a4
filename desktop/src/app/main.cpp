// korvale-desktop: the application window, or with --browser-host the
// loopback host that serves the same front end and commands to a browser.
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "app/window_host.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/memory.hpp"
#include "base/threads.hpp"
#include "json/value.hpp"
#include "platform/data_folder.hpp"
#include "platform/secure_storage.hpp"
#include "shell/backend.hpp"
#include "shell/browser_host.hpp"
#include "shell/commands.hpp"
#include "shell/dialogs.hpp"

namespace {

using namespace korvale;

constexpr std::size_t kSmokeScriptLimit = 1 << 20;

void usage() {
    std::cerr << "usage: korvale-desktop [--smoke-test SCRIPT] [--dev]\n"
                 "       korvale-desktop --browser-host [--test-events]\n";
}

// Test control on standard input, one line each: "emit <event> <json>".
// Only the tests that start the host use it; the host ends at end of input.
void read_test_events(shell::EventHub& events) {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("emit ", 0) != 0) continue;
        auto rest = std::string_view(line).substr(5);
        auto space = rest.find(' ');
        std::string name(rest.substr(0, space));
        json::Value payload;
        if (space != std::string_view::npos) {
            try {
                payload = json::parse_value(as_bytes(rest.substr(space + 1)));
            } catch (const Error& e) {
                std::cerr << "korvale: test event payload is not JSON: " << e.message() << "\n";
                continue;
            }
        }
        events.emit(name, payload);
    }
}

int run_browser_host(bool test_events) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    shell::BrowserHost host;
    shell::WorkerPool pool;
    shell::EventHub events([&host](shell::Delivery d) { host.deliver(std::move(d)); });
    shell::SystemLauncher launcher;
    auto backend = shell::desktop_setup(platform::data_folder(), events, platform::system_identity_store());
    shell::CommandTable table(shell::Services{events, pool, launcher, shell::Sites::built_in(), {}, backend});
    shell::add_shell_commands(table);
    table.services().chooser = host.chooser();
    shell::add_request_commands(table);
    shell::add_dialog_commands(table);
    host.attach(table);
    std::string url = host.start();
    std::cout << url << std::endl;

    if (test_events) {
        read_test_events(events);
    } else {
        int sig = 0;
        sigwait(&signals, &sig);
    }
    host.stop();
    pool.shutdown();  // its jobs answer through the table
    backend->registry->close_logbooks();
    return 0;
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
            code = run_browser_host(test_events);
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
