/*
 * Carries the page's logbook-bound commands to the registry and the session dispatchers, and sets
 * up the back end they share. Each handler asks for the back end first, so a host without one
 * fails before any argument is read. Those that take a logbook then hold a read or write workspace
 * guard while they work; the three request commands do so through one helper that also finds the
 * active session. In the other direction, registry callbacks turn changes and progress into events
 * for the page.
 */
#include "shell/backend.hpp"

#include <fmt/format.h>

#include "base/messages.hpp"
#include "base/text.hpp"
#include "composition/session_services.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/guarded.hpp"
#include "requests/field.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"
#include "shell/args.hpp"
#include "shell/command_args.hpp"
#include "shell/commands.hpp"

namespace korvale::shell {

namespace {

constexpr Message kInterrupted{"Operacja backendu została przerwana.", "The backend operation was interrupted."};

// The failure of a log entry: whether the back end has settled it, so the
// page knows whether to offer the same submission again.
json::Value entry_failure(std::string message, bool completed) {
    return json::Value::object({{"completed", completed}, {"message", json::Value(std::move(message))}});
}

// Runs a request under the read guard. The guard comes before the session lookup and lasts until
// run has returned, so the commands that switch or delete a logbook, which take the write guard,
// stay out between finding the session and finishing with it. The session is declared second and
// therefore let go first.
template <class Run>
json::Value run_on_active_logbook(Services& s, const Call& c, const std::string& logbook, Run&& run) {
    Backend& b = backend_of(s, c.command);
    const auto guard = dispatch::read_workspace(*b.grants, *b.registry, logbook);
    const auto session = dispatch::active_session(*b.registry);
    return run(b, *session);
}

json::Value desktop_request(const Call& c, Services& s) {
    // Called only for its exception: a host with no back end reports that rather than a complaint
    // about the arguments.
    backend_of(s, c.command);
    auto args = read_args<RequestArgs>(c.args, c.command);
    auto request = requests::request_from_invoke(&c.args, c.command);
    // Must be asked before run is called, because run moves the request away; for the same reason
    // run may be called only once.
    const bool log_entry = requests::holds<requests::LogEntry>(request);
    auto run = [&] {
        return run_on_active_logbook(s, c, args.logbook, [&](Backend& b, session::Session& session) {
            return dispatch::guarded_desktop_request(*b.grants, session, args.logbook, std::move(request));
        });
    };
    // Only a log entry has its failures reshaped into an object with "completed" and "message";
    // other requests let their errors through unchanged. Arguments were read before this point, so
    // a bad one leaves as an ordinary error even for a log entry.
    if (!log_entry) return run();
    try {
        return run();
    } catch (const Error& e) {
        // "completed" is true only when the error carries the recorded-outcome mark, so an
        // unmarked Error gives {"completed": false, "message": its text}.
        throw FailureValue{entry_failure(e.message(), e.carries(dispatch::kRecordedOutcome))};
    } catch (...) {
        // Anything that is not an Error has no text meant for the page, so the interruption
        // message stands in and the entry counts as not settled.
        throw FailureValue{entry_failure(tr(kInterrupted), false)};
    }
}

json::Value mobile_request(const Call& c, Services& s) {
    backend_of(s, c.command);
    auto args = read_args<RequestArgs>(c.args, c.command);
    auto request = requests::request_from_invoke(&c.args, c.command);
    return run_on_active_logbook(s, c, args.logbook, [&](Backend&, session::Session& session) {
        return dispatch::mobile_request_gate(session, std::move(request));
    });
}

json::Value field_request(const Call& c, Services& s) {
    backend_of(s, c.command);
    auto args = read_args<RequestArgs>(c.args, c.command);
    auto request = requests::field::field_request_from_invoke(&c.args);
    return run_on_active_logbook(s, c, args.logbook, [&](Backend&, session::Session& session) {
        return dispatch::run_field_request(session, std::move(request));
    });
}

// The logbook commands: each takes the workspace lock for its kind of
// change and releases it before the answer goes out.
json::Value list_logbooks(const Call& c, Services& s) {
    // Written in declaration order, like the other shell records (to_tree).
    return json::to_tree(backend_of(s, c.command).registry->describe_logbooks());
}

json::Value equipment_sources(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    auto args = read_args<LogbookArgs>(c.args, c.command);
    const auto guard = dispatch::read_workspace(*b.grants, *b.registry, args.logbook);
    return json::Value::array(b.registry->equipment_sources());
}

json::Value switch_logbook(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    auto args = read_args<LogbookIdArgs>(c.args, c.command);
    // Two different arguments are at work here: `logbook` goes to the guard, `id` names the
    // logbook to select.
    const auto guard = dispatch::write_workspace(*b.grants, *b.registry, args.logbook);
    b.registry->select_logbook(args.id);
    return nullptr;
}

json::Value add_logbook(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    auto args = read_args<LogbookArgs>(c.args, c.command);
    const auto guard = dispatch::write_workspace(*b.grants, *b.registry, args.logbook);
    return json::Value(b.registry->create_logbook());
}

// The read guard ends with this call, so other commands may change the logbooks between this
// summary and a later delete_logbook.
json::Value logbook_removal(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    auto args = read_args<LogbookIdArgs>(c.args, c.command);
    const auto guard = dispatch::read_workspace(*b.grants, *b.registry, args.logbook);
    return json::to_tree(b.registry->summarize_logbook_removal(args.id));
}

json::Value delete_logbook(const Call& c, Services& s) {
    Backend& b = backend_of(s, c.command);
    auto args = read_args<DeleteLogbookArgs>(c.args, c.command);
    const auto guard = dispatch::write_workspace(*b.grants, *b.registry, args.logbook);
    b.registry->remove_logbook(args.id, args.name);
    return nullptr;
}

}  // namespace

// The reference does not keep the back end alive; it is good only while the services still hold
// it.
Backend& backend_of(Services& s, std::string_view command) {
    if (!s.backend) throw Error(fmt::format("state not managed for field `state` on command `{}`", command));
    return *s.backend;
}

// Closes the logbooks explicitly, so that closing does not depend on this being the last holder of
// the registry. The registry is null when opening the logbooks threw during setup.
Backend::~Backend() {
    if (registry) registry->close_logbooks();
}

std::shared_ptr<Backend> desktop_setup(const std::filesystem::path& data_folder, EventHub& events,
                                       std::shared_ptr<platform::IdentityStore> identities,
                                       std::shared_ptr<session::LogbookFiles> files) {
    // Every reply that carries the snapshot names the data folder as text:
    // with a path that is not UTF-8 each of them would fail after its change
    // was made. Refuse such a folder before anything is opened.
    if (!text::is_valid_utf8(data_folder.native()))
        throw Error(fmt::format("the data folder {} is not a valid UTF-8 path; choose another with KORVALE_DATA",
                                text::from_utf8_lossy(data_folder.native())));
    // Made before the registry is opened, so that if a later step throws, the destructor closes
    // whatever was opened.
    auto backend = std::make_shared<Backend>();
    backend->registry =
        logbooks::open_logbooks(data_folder, composition::session_services(identities, std::move(files)));
    // Both callbacks keep a reference to the hub, which must outlive the registry's use of them.
    // They are set before the services start, so that no early notice of the background work is
    // missed.
    backend->registry->set_change_callback([&events] { events.emit(kEventChanged, nullptr); });
    backend->registry->set_progress_callback(
        [&events](const json::Value& payload) { events.emit(kEventProgress, payload); });
    backend->registry->start_logbook_services();
    return backend;
}

// Every command here runs as a task; only desktop_request supplies an interruption message of its
// own.
void add_request_commands(CommandTable& table) {
    table.add({"desktop_request", Runs::task, desktop_request, kInterrupted});
    table.add({"mobile_request", Runs::task, mobile_request, std::nullopt});
    table.add({"field_request", Runs::task, field_request, std::nullopt});
    table.add({"logbooks", Runs::task, list_logbooks, std::nullopt});
    table.add({"equipment_sources", Runs::task, equipment_sources, std::nullopt});
    table.add({"switch_logbook", Runs::task, switch_logbook, std::nullopt});
    table.add({"add_logbook", Runs::task, add_logbook, std::nullopt});
    table.add({"logbook_removal", Runs::task, logbook_removal, std::nullopt});
    table.add({"delete_logbook", Runs::task, delete_logbook, std::nullopt});
}

}  // namespace korvale::shell
