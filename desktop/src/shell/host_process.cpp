/*
 * Runs the browser host from start to orderly end. The services and the command table are built
 * first, then the host is attached and started and its address printed. It waits for a signal, or
 * for the end of input when test events are on, and then stops the host before the pool and the
 * logbooks.
 */
#include "shell/host_process.hpp"

#include <csignal>
#include <iostream>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/files.hpp"
#include "json/value.hpp"
#include "platform/data_folder.hpp"
#include "platform/secure_storage.hpp"
#include "shell/backend.hpp"
#include "shell/browser_host.hpp"
#include "shell/commands.hpp"
#include "shell/dialogs.hpp"

namespace korvale::shell {

namespace {

// Only the tests that start the host send these; the host ends at end of
// input.
void read_test_events(EventHub& events) {
    std::string line;
    while (std::getline(std::cin, line)) {
        // Other lines are skipped. "emit korvale-changed 5" sends the payload 5; with nothing
        // after the name, the payload stays a default value.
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

}  // namespace

int run_browser_host(bool test_events) {
    // Blocked before this function creates the host and the pool, because new threads inherit the
    // mask; the signal then stays pending for sigwait instead of ending the process.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    BrowserHost host;
    WorkerPool pool;
    EventHub events([&host](Delivery d) { host.deliver(std::move(d)); });
    SystemLauncher launcher;
    auto backend = desktop_setup(platform::data_folder(), events, platform::system_identity_store());
    CommandTable table(Services{events, pool, launcher, Sites::built_in(), {}, backend});
    add_shell_commands(table);
    table.services().chooser = host.chooser();
    add_request_commands(table);
    add_dialog_commands(table);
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

}  // namespace korvale::shell
