/*
 * Holds the table of commands the page may call, runs each one and turns its result or exception
 * into one reply. A command enters through add, which checks it against the granted names; invoke
 * then finds it by name and runs it either at once on the calling thread or as a task on one of
 * two pools. add_shell_commands fills in the commands that need no dialog: language, links, spots,
 * map pieces, events and theme. Their bodies report trouble by throwing, and invoke does the
 * answering.
 */
#include "shell/commands.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/time.hpp"
#include "http/client.hpp"
#include "http/services.hpp"
#include "logbooks/registry.hpp"
#include "shell/args.hpp"
#include "shell/backend.hpp"
#include "shell/basemap.hpp"
#include "shell/command_args.hpp"
#include "spotting/heard.hpp"

namespace korvale::shell {

namespace {

// The size is written by hand and must match the list. Too small a number does not compile, but
// too large a one does, and leaves empty names at the end that is_granted would accept.
constexpr std::array<std::string_view, 35> kGranted = {
    "add_logbook",
    "basemap",
    "delete_logbook",
    "desktop_request",
    "equipment_sources",
    "field_request",
    "heard",
    "logbook_removal",
    "logbooks",
    "mobile_request",
    "open_download_page",
    "open_invite_mail",
    "open_mail",
    "open_map_copyright",
    "open_profile_page",
    "open_site",
    "open_support",
    "pick_adif",
    "pick_backup_folder",
    "pick_recovery",
    "pick_tqsl",
    "save_adif",
    "save_cabrillo",
    "save_package",
    "save_program",
    "save_qsl",
    "save_qsl_folder",
    "save_recovery",
    "set_language",
    "show_backup_folder",
    "spot",
    "switch_logbook",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:window|set_theme",
};

constexpr Message kUnknownDirectory{"Nieznany katalog znaków.", "Unknown callsign directory."};

bool is_granted(std::string_view name) { return std::find(kGranted.begin(), kGranted.end(), name) != kGranted.end(); }

// Gives back null so that a command with nothing to report can open its target and answer in one
// statement.
json::Value open_target(Services& s, const std::string& target) {
    open_with_system(s.launcher, target);
    return nullptr;
}

}  // namespace

// An empty result means the parser refused the text. Only Error is turned into that; other
// exceptions pass on to the caller.
std::optional<json::Value> parse_call_arguments(std::string_view body) {
    try {
        return json::parse_request_value(as_bytes(body));
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The span points at a constant array, so it stays valid for the whole run.
std::span<const std::string_view> granted_commands() { return kGranted; }

// Only underscores change: "save_adif" with allow set gives "allow-save-adif", while
// "plugin:event|listen" keeps its colon and bar as "allow-plugin:event|listen".
std::string permission_name(std::string_view command, bool allow) {
    std::string name(allow ? "allow-" : "deny-");
    for (char c : command) name.push_back(c == '_' ? '-' : c);
    return name;
}

CommandTable::CommandTable(Services services) : services_(std::move(services)) {}

void CommandTable::add(Command command) {
    // A command outside the grant could never be called: refuse it here
    // rather than ship a dead entry.
    if (!is_granted(command.name)) throw Error(fmt::format("command {} is not granted to the window", command.name));
    // The key is copied first because the command is moved in the same call that needs its name.
    // Adding a name a second time replaces the earlier command.
    std::string name = command.name;
    commands_.insert_or_assign(std::move(name), std::move(command));
}

// An unknown name and a main-thread command are answered before this returns; the others are
// answered later, from a pool thread. Failures reach the page through respond, so callers need not
// catch what a body throws.
void CommandTable::invoke(Call call, Respond respond) {
    const ReplyOnce answer(std::move(respond));
    auto it = commands_.find(call.command);
    if (it == commands_.end()) {
        answer(Reply::failure_text(fmt::format("Command {} not found", call.command)));
        return;
    }
    const Command& command = it->second;
    // The body runs right here, so the caller must already be on the thread that main-thread
    // commands belong to, and a slow body holds that thread up.
    if (command.runs == Runs::main_thread) {
        try {
            // A FailureValue carries a JSON value that goes to the page as it is; an Error is sent
            // as its message text.
            answer(Reply::success(command.body(call, services_)));
        } catch (const FailureValue& f) {
            answer(Reply::failure(f.value));
        } catch (const Error& e) {
            answer(Reply::failure_text(e.message()));
        } catch (...) {
            answer(Reply::failure_text(current_error().message()));
        }
        return;
    }
    // Tasks own copies of what they need: the table entry may be replaced
    // while a body runs.
    auto body = command.body;
    auto interrupted = command.interrupted;
    const bool bytes = command.bytes;
    // The call moves to shared storage, as the task outlives this function's parameter. From here
    // on the name and arguments are read through shared_call; call itself has been moved from.
    auto shared_call = std::make_shared<Call>(std::move(call));
    // Runs::io has a pool of its own, so a burst of such calls does not take up the threads that
    // Runs::task commands share.
    WorkerPool& pool = command.runs == Runs::io ? io_pool_ : services_.pool;
    // The task reaches services_ through this, so the table must stay alive until its submitted
    // tasks have finished.
    pool.submit([this, body = std::move(body), interrupted, bytes, shared_call, answer] {
        Reply reply;
        try {
            json::Value value = body(*shared_call, services_);
            // With bytes set, the body must return a string, whose contents are moved out and sent
            // raw instead of as JSON.
            reply = bytes ? Reply::raw(std::move(value.as_string())) : Reply::success(std::move(value));
        } catch (const FailureValue& f) {
            reply = Reply::failure(f.value);
        } catch (const Error& e) {
            reply = Reply::failure_text(e.message());
        } catch (...) {
            // An exception of an unexpected type gets the command's own interrupted message if it
            // has one, otherwise a general text such as "task heard panicked".
            std::string why = interrupted ? tr(*interrupted) : fmt::format("task {} panicked", shared_call->command);
            reply = Reply::failure_text(std::move(why));
        }
        answer(std::move(reply));
    });
}

void add_shell_commands(CommandTable& table) {
    table.add({"set_language", Runs::main_thread,
               [](const Call& c, Services& s) -> json::Value {
                   auto args = read_args<LanguageArgs>(c.args, c.command);
                   const std::uint8_t language = args.english ? 1 : 0;
                   // Choosing the language already in use ends here, so the registry is not
                   // notified without a change.
                   if (message_language() == language) return nullptr;
                   set_message_language(language);
                   // The registry is told after the switch, so the new language is already in
                   // force when it reacts. Without a backend only the message language changes.
                   if (s.backend) s.backend->registry->language_changed();
                   return nullptr;
               },
               std::nullopt});
    // The address is worked out at each call, so it follows the language that set_language last
    // chose.
    table.add({"open_site", Runs::main_thread,
               [](const Call&, Services& s) { return open_target(s, site_target(s.sites, english())); }, std::nullopt});
    table.add({"open_download_page", Runs::main_thread,
               [](const Call&, Services& s) { return open_target(s, download_target(s.sites, english())); },
               std::nullopt});
    table.add({"open_map_copyright", Runs::main_thread,
               [](const Call&, Services& s) { return open_target(s, s.sites.osm + "/copyright"); }, std::nullopt});
    table.add({"open_support", Runs::main_thread,
               [](const Call&, Services& s) { return open_target(s, s.sites.support_page); }, std::nullopt});
    table.add({"open_mail", Runs::main_thread,
               [](const Call&, Services& s) { return open_target(s, mail_target(s.sites)); }, std::nullopt});
    table.add({"open_invite_mail", Runs::main_thread,
               [](const Call& c, Services& s) {
                   auto args = read_args<InviteMailArgs>(c.args, c.command);
                   return open_target(s, invite_mail_target(args.invitation, args.logbook, english()));
               },
               std::nullopt});
    table.add({"open_profile_page", Runs::main_thread,
               [](const Call& c, Services& s) {
                   auto args = read_args<ProfileArgs>(c.args, c.command);
                   auto url = lookup_profile_url(s.sites, args.provider, args.call);
                   // No URL for the provider becomes an Error, which invoke sends to the page as
                   // text in the current language.
                   if (!url) throw Error(tr(kUnknownDirectory));
                   return open_target(s, *url);
               },
               std::nullopt});
    // Answered in the spot list's field order, not sorted like other values.
    table.add({"heard", Runs::task,
               [](const Call& c, Services&) {
                   auto args = read_args<HeardArgs>(c.args, c.command);
                   // The fetch goes over the network, hence Runs::task: on the main thread it
                   // would block the other commands there.
                   return json::to_tree(spotting::heard_spots(http::curl_client(), args.sources, system_clock()));
               },
               std::nullopt});

    // No logbook and no workspace: the spot is the operator's, not a log's.
    // Answered in the answer's field order too.
    table.add({"spot", Runs::task,
               [](const Call& c, Services&) {
                   const auto args = read_args<SpotArgs>(c.args, c.command);
                   return json::to_tree(spotting::post_pota_spot(args.spot, args.send, spotting::http_spot_sender()));
               },
               std::nullopt});

    // The page's map library asks for many pieces at once while panning.
    table.add({"basemap", Runs::io,
               [](const Call& c, Services&) -> json::Value {
                   const auto args = read_args<BasemapArgs>(c.args, c.command);
                   const http::Client& client = map_http_client();
                   // The closing true in this entry sets bytes, so the piece travels as raw data
                   // and not as a JSON string.
                   return fetch_map_part(client, args.part, http::service_base(http::Service::basemap));
               },
               std::nullopt, true});

    table.add({"plugin:event|listen", Runs::main_thread,
               [](const Call& c, Services& s) -> json::Value {
                   auto args = read_args<ListenArgs>(c.args, c.command);
                   // The client comes from the call and not from the page's arguments; unlisten
                   // passes the same one, so a listener is looked up under the client that
                   // registered it.
                   return s.events.listen(c.client, std::move(args.event), args.handler);
               },
               std::nullopt});
    table.add({"plugin:event|unlisten", Runs::main_thread,
               [](const Call& c, Services& s) -> json::Value {
                   auto args = read_args<UnlistenArgs>(c.args, c.command);
                   s.events.unlisten(c.client, args.event, args.event_id);
                   return nullptr;
               },
               std::nullopt});
    table.add({"plugin:window|set_theme", Runs::main_thread,
               [](const Call& c, Services& s) -> json::Value {
                   auto args = read_args<ThemeArgs>(c.args, c.command);
                   // Stays empty when the page sends null, and the hook then receives no theme
                   // name; Theme::dark arrives as "dark".
                   std::optional<std::string> theme;
                   if (args.value) theme = std::string(json::name_of(*args.value));
                   // The hook is optional: where none is set, the command still checks its
                   // arguments and succeeds without effect.
                   if (s.set_theme) s.set_theme(std::move(theme));
                   return nullptr;
               },
               std::nullopt});
}

}  // namespace korvale::shell
