// korvale-browser-host: the loopback host that serves the front end and the
// window's commands to a browser. It is its own program, linked without the
// window's toolkit and web view: a host that draws nothing then maps none of
// their libraries (WebKit, GTK, GStreamer, the speech synthesiser), which
// would otherwise stay resident beside the logbook for as long as it runs.
#include <iostream>
#include <string_view>

#include "base/error.hpp"
#include "base/memory.hpp"
#include "base/threads.hpp"
#include "shell/host_process.hpp"

int main(int argc, char** argv) {
    using namespace korvale;
    set_up_process_heap();
    bool test_events = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--test-events") {
            test_events = true;
        } else if (a != "--browser-host") {  // as korvale-desktop is asked
            std::cerr << "usage: korvale-browser-host [--test-events]\n";
            return 2;
        }
    }
    int code = 1;
    try {
        code = shell::run_browser_host(test_events);
    } catch (...) {
        std::cerr << "cannot start korvale browser host: " << current_error().full_text() << std::endl;
    }
    // The logbooks are closed by now, which tells every thread they started
    // to stop; none may outlive main.
    return leave_process(code);
}
