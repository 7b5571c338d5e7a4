#pragma once
// TQSL is a wxWidgets program that wants a display even in batch mode: a
// virtual X server for the tests that run the real one, unless a display
// is already there.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/process.hpp"
#include "support/scoped_env.hpp"

namespace korvale::lotw::testing {

class VirtualDisplay {
public:
    VirtualDisplay() {
        if (const char* d = std::getenv("DISPLAY"); d != nullptr && *d != '\0') return;
        // -displayfd 1: the server picks a free display and writes its number.
        server_.emplace(platform::Child::spawn({"Xvfb", {"-displayfd", "1", "-nolisten", "tcp"}, true, false}));
        const int fd = server_->take_stdout();
        std::string number;
        char c = 0;
        while (::read(fd, &c, 1) == 1 && c != '\n') number += c;
        ::close(fd);
        if (!number.empty()) display_.emplace("DISPLAY", ":" + number);
    }
    bool ready() const { return !server_ || display_.has_value(); }

private:
    std::optional<platform::Child> server_;
    std::optional<testing_support::ScopedEnv> display_;
    // TQSL asks the session bus for accessibility and waits long for none.
    testing_support::ScopedEnv bus_{"DBUS_SESSION_BUS_ADDRESS", "disabled:"};
};

}  // namespace korvale::lotw::testing
