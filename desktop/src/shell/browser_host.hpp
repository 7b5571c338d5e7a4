#pragma once
// The loopback host for browser tests and front-end work: the same command
// table and front end as the window, served on 127.0.0.1 at a random port.
// Every path starts with a per-launch secret and every request must name
// this host in Host (and Origin, where the browser sends one), so neither
// another local process nor a web page elsewhere in the browser can drive
// the commands.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "shell/chooser.hpp"
#include "shell/commands.hpp"
#include "shell/events.hpp"

namespace httplib {
class Server;
}

namespace korvale::shell {

// A queued answer as the test hook takes it: exactly one member, "path" or
// "url" with text, or "cancel" with true.
std::optional<ChooserAnswer> parse_chooser_answer(std::string_view body);

class BrowserHost {
public:
    BrowserHost();
    ~BrowserHost();
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    // The table must outlive the host; its event hub must deliver through
    // deliver().
    void attach(CommandTable& table) { table_ = &table; }

    // Binds 127.0.0.1 on a free port and serves on a thread of its own.
    // Returns the page URL, secret included.
    std::string start();
    void stop();

    int port() const { return port_; }
    const std::string& secret() const { return secret_; }

    // For the event hub: queues the event for the page's stream.
    void deliver(Delivery d);

    // Where the person would answer the dialogs: the tests queue answers
    // with POST /{secret}/test/choose ({"path": ...}, {"url": ...} or
    // {"cancel": true}), and read the dialogs shown so far with
    // GET /{secret}/test/dialogs.
    const std::shared_ptr<ScriptedChooser>& chooser() const { return chooser_; }

private:
    struct Stream {
        std::deque<std::string> pending;
        bool connected = false;
    };
    void routes();
    bool request_allowed(const std::string& host, const std::string& origin, bool needs_origin) const;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> listen_ended_{false};
    CommandTable* table_ = nullptr;
    std::shared_ptr<ScriptedChooser> chooser_ = std::make_shared<ScriptedChooser>();
    std::string secret_;
    int port_ = 0;
    std::mutex main_;  // main-thread commands run one at a time, as in the window
    std::mutex streams_mutex_;
    std::condition_variable streams_cv_;
    std::map<std::string, Stream> streams_;
    bool stopping_ = false;
};

}  // namespace korvale::shell
