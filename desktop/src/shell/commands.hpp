#pragma once
// The command table: every name the page may call, whether it runs at once
// on the main thread or as a task on the worker pool, and the grant of the
// window `main`. A name the table does not hold answers
// "Command {} not found"; later back ends add their commands with add().
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/messages.hpp"
#include "shell/events.hpp"
#include "shell/openers.hpp"
#include "shell/reply.hpp"
#include "shell/worker_pool.hpp"

namespace korvale::shell {

struct Backend;
class Chooser;

// `io` tasks only wait on the network (basemap): they run on a pool of
// their own, so that many at once never hold the blocking workers.
enum class Runs { main_thread, task, io };

// What the host gives every command. `client` names the calling page, so
// that its event listeners can be told apart from another page's.
struct Services {
    EventHub& events;
    WorkerPool& pool;
    Launcher& launcher;
    const Sites& sites;
    // The window theme: "light", "dark", or nothing to follow the system.
    std::function<void(std::optional<std::string>)> set_theme;
    // The logbooks and path grants; none in tests of the shell alone.
    std::shared_ptr<Backend> backend = {};
    // Where the file and folder dialogs are answered: the window's system
    // dialogs, or the loopback host's stand-in.
    std::shared_ptr<Chooser> chooser = {};
};

struct Call {
    std::string command;
    json::Value args;
    std::string client;
};

// The argument object of a call as the page posts it (UTF-8 JSON text), or
// none when the body is not JSON; the host then answers kArgumentsNotJson.
std::optional<json::Value> parse_call_arguments(std::string_view body);
inline constexpr std::string_view kArgumentsNotJson = "the command's arguments are not JSON";

// A failure answer that is not a plain text (the entry failure object of a
// submission): a body throws it and the page's call rejects with the value.
struct FailureValue {
    json::Value value;
};

// A body returns the success value or throws; an Error's top message becomes
// the failure text, a FailureValue its value. A task body that throws
// anything else ends with the interrupted text of its command.
using Body = std::function<json::Value(const Call&, Services&)>;

struct Command {
    std::string name;
    Runs runs;
    Body body;
    std::optional<Message> interrupted;  // task commands: text when the body dies
    bool bytes = false;                  // the body's string answer is raw bytes
};

// The 32 application commands and the three shell commands the page may send.
std::span<const std::string_view> granted_commands();
// "allow-desktop-request" for desktop_request, and so on.
std::string permission_name(std::string_view command, bool allow);

class CommandTable {
public:
    explicit CommandTable(Services services);

    void add(Command command);

    // Runs on the host's main thread. Answers through respond exactly once:
    // at once for main-thread commands, from a pool thread for tasks, and
    // with kNoAnswer when a task never runs (the pool is shutting down) or
    // anything on the way throws.
    void invoke(Call call, Respond respond);

    bool has(const std::string& name) const { return commands_.contains(name); }
    Services& services() { return services_; }

private:
    Services services_;
    std::unordered_map<std::string, Command> commands_;
    // Declared last, so its threads are joined before anything they use goes.
    WorkerPool io_pool_{"korvale-map", 16};
};

// The table with every command whose back end exists.
void add_shell_commands(CommandTable& table);

}  // namespace korvale::shell
