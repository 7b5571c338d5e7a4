#pragma once
// A command table over fakes: the launcher records targets instead of
// starting a program, and events are collected instead of reaching a page.
// BackendShell adds the request commands over a real back end.
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/messages.hpp"
#include "platform/secure_storage.hpp"
#include "shell/backend.hpp"
#include "shell/commands.hpp"

namespace korvale::shell::testing {

struct FakeLauncher final : Launcher {
    std::vector<std::string> opened;
    bool fail = false;
    void open(const std::string& target) override {
        if (fail) throw Error("xdg-open: No such file or directory");
        opened.push_back(target);
    }
};

inline const Sites& test_sites() {
    static const Sites sites{"https://site.example", "https://osm.example", "https://support.example/give",
                             "help@site.example",    "https://qrz.example", "https://hamqth.example"};
    return sites;
}

struct Shell {
    FakeLauncher launcher;
    std::mutex mutex;
    std::vector<Delivery> delivered;
    std::vector<std::optional<std::string>> themes;
    EventHub events{[this](Delivery d) {
        std::lock_guard lock(mutex);
        delivered.push_back(std::move(d));
    }};
    WorkerPool pool;
    CommandTable table{Services{events, pool, launcher, test_sites(),
                                [this](std::optional<std::string> v) { themes.push_back(std::move(v)); }}};

    Shell() { add_shell_commands(table); }
    ~Shell() {
        pool.shutdown();
        set_message_language(0);
    }

    // Posts the arguments as the page does, as JSON text, and waits for the
    // answer, whichever thread gives it.
    Reply call(const std::string& command, std::string_view args = "{}", const std::string& client = "page") {
        auto parsed = parse_call_arguments(args);
        if (!parsed) throw Error("test arguments are not JSON: " + std::string(args));
        auto done = std::make_shared<std::promise<Reply>>();
        auto answer = done->get_future();
        table.invoke(Call{command, std::move(*parsed), client}, [done](Reply r) { done->set_value(std::move(r)); });
        return answer.get();
    }
};

// The request commands over a real back end in a temporary data folder,
// removed afterwards, with the messages in English and the identities in
// memory.
struct BackendShell : Shell {
    std::filesystem::path data = std::filesystem::temp_directory_path() / ("korvale-shell-" + new_uuid_v4_text());
    std::shared_ptr<platform::IdentityStore> identities =
        platform::make_identity_store(std::make_shared<platform::MemoryCredentialBackend>());

    explicit BackendShell(std::shared_ptr<session::LogbookFiles> files = session::real_logbook_files()) {
        table.services().backend = desktop_setup(data, events, identities, std::move(files));
        add_request_commands(table);
        set_message_language(1);
    }
    // The program closed and started again over the same data folder and
    // keys.
    void restart() {
        table.services().backend.reset();
        table.services().backend = desktop_setup(data, events, identities);
    }
    ~BackendShell() {
        pool.shutdown();
        table.services().backend.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }

    // The answer's JSON text, "error: <text>" for a failure.
    std::string answer(const std::string& command, const std::string& args = "{}") {
        const Reply r = call(command, args);
        return r.ok ? r.body() : "error: " + (r.value.is_string() ? r.value.as_string() : r.body());
    }
};

}  // namespace korvale::shell::testing
