#include "shell/commands.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "shell/args.hpp"

namespace korvale::shell {

namespace {

constexpr std::array<std::string_view, 35> kGranted = {
    "add_logbook", "basemap", "delete_logbook", "desktop_request", "equipment_sources", "field_request", "heard",
    "logbook_removal", "logbooks", "mobile_request", "open_download_page", "open_invite_mail", "open_mail",
    "open_map_copyright", "open_profile_page", "open_site", "open_support", "pick_adif", "pick_backup_folder",
    "pick_recovery", "pick_tqsl", "save_adif", "save_cabrillo", "save_package", "save_program", "save_qsl",
    "save_qsl_folder", "save_recovery", "set_language", "show_backup_folder", "spot", "switch_logbook",
    "plugin:event|listen", "plugin:event|unlisten", "plugin:window|set_theme",
};

constexpr Message kUnknownDirectory{"Nieznany katalog znaków.", "Unknown callsign directory."};

bool is_granted(std::string_view name) {
    return std::find(kGranted.begin(), kGranted.end(), name) != kGranted.end();
}

Json open_target(Services& s, const std::string& target) {
    open_with_system(s.launcher, target);
    return nullptr;
}

std::uint64_t arg_id(const Call& c, std::string_view key) {
    const Json& v = arg_value(c.args, c.command, key);
    // Parsed text gives unsigned numbers; values built in code are signed.
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0) {
        throw argument_error(c.command, key,
                             fmt::format("invalid type: {}, expected u32", describe_unexpected(v)));
    }
    return v.get<std::uint64_t>();
}

}  // namespace

std::span<const std::string_view> granted_commands() { return kGranted; }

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
    std::string name = command.name;
    commands_.insert_or_assign(std::move(name), std::move(command));
}

void CommandTable::invoke(Call call, Respond respond) {
    auto it = commands_.find(call.command);
    if (it == commands_.end()) {
        respond(Reply::failure_text(fmt::format("Command {} not found", call.command)));
        return;
    }
    const Command& command = it->second;
    if (command.runs == Runs::main_thread) {
        try {
            respond(Reply::success(command.body(call, services_)));
        } catch (const FailureValue& f) {
            respond(Reply::failure(f.value));
        } catch (const Error& e) {
            respond(Reply::failure_text(e.message()));
        } catch (...) {
            respond(Reply::failure_text(current_error().message()));
        }
        return;
    }
    // Tasks own copies of what they need: the table entry may be replaced
    // while a body runs.
    auto body = command.body;
    auto interrupted = command.interrupted;
    auto shared_call = std::make_shared<Call>(std::move(call));
    services_.pool.submit([this, body = std::move(body), interrupted, shared_call, respond = std::move(respond)] {
        Reply reply;
        try {
            reply = Reply::success(body(*shared_call, services_));
        } catch (const FailureValue& f) {
            reply = Reply::failure(f.value);
        } catch (const Error& e) {
            reply = Reply::failure_text(e.message());
        } catch (...) {
            std::string why = interrupted ? tr(*interrupted) : fmt::format("task {} panicked", shared_call->command);
            reply = Reply::failure_text(std::move(why));
        }
        respond(std::move(reply));
    });
}

void add_shell_commands(CommandTable& table) {
    table.add({"set_language", Runs::main_thread, [](const Call& c, Services&) -> Json {
                   bool english_flag = arg_bool(c.args, c.command, "english");
                   set_message_language(english_flag ? 1 : 0);
                   return nullptr;
               }, std::nullopt});
    table.add({"open_site", Runs::main_thread, [](const Call&, Services& s) {
                   return open_target(s, site_target(s.sites, english()));
               }, std::nullopt});
    table.add({"open_download_page", Runs::main_thread, [](const Call&, Services& s) {
                   return open_target(s, download_target(s.sites, english()));
               }, std::nullopt});
    table.add({"open_map_copyright", Runs::main_thread, [](const Call&, Services& s) {
                   return open_target(s, s.sites.osm + "/copyright");
               }, std::nullopt});
    table.add({"open_support", Runs::main_thread, [](const Call&, Services& s) {
                   return open_target(s, s.sites.support_page);
               }, std::nullopt});
    table.add({"open_mail", Runs::main_thread, [](const Call&, Services& s) {
                   return open_target(s, mail_target(s.sites));
               }, std::nullopt});
    table.add({"open_invite_mail", Runs::main_thread, [](const Call& c, Services& s) {
                   std::string invitation = arg_string(c.args, c.command, "invitation");
                   std::string logbook = arg_string(c.args, c.command, "logbook");
                   return open_target(s, invite_mail_target(invitation, logbook, english()));
               }, std::nullopt});
    table.add({"open_profile_page", Runs::main_thread, [](const Call& c, Services& s) {
                   std::string provider = arg_string(c.args, c.command, "provider");
                   std::string call = arg_string(c.args, c.command, "call");
                   auto url = lookup_profile_url(s.sites, provider, call);
                   if (!url) throw Error(tr(kUnknownDirectory));
                   return open_target(s, *url);
               }, std::nullopt});

    table.add({"plugin:event|listen", Runs::main_thread, [](const Call& c, Services& s) -> Json {
                   std::string event = arg_string(c.args, c.command, "event");
                   std::uint64_t handler = arg_id(c, "handler");
                   return s.events.listen(c.client, std::move(event), handler);
               }, std::nullopt});
    table.add({"plugin:event|unlisten", Runs::main_thread, [](const Call& c, Services& s) -> Json {
                   std::string event = arg_string(c.args, c.command, "event");
                   std::uint64_t id = arg_id(c, "eventId");
                   s.events.unlisten(c.client, event, id);
                   return nullptr;
               }, std::nullopt});
    table.add({"plugin:window|set_theme", Runs::main_thread, [](const Call& c, Services& s) -> Json {
                   auto value = arg_optional_string(c.args, c.command, "value");
                   if (value && *value != "light" && *value != "dark") {
                       throw argument_error(c.command, "value",
                                            fmt::format("unknown variant `{}`, expected `light` or `dark`", *value));
                   }
                   if (s.set_theme) s.set_theme(value);
                   return nullptr;
               }, std::nullopt});
}

}  // namespace korvale::shell
