#pragma once
// The arguments the page sends with the shell's commands, each described once
// in a field table: the command reads them through it, and the front end's
// types are written from it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/json.hpp"
#include "requests/basemap_part.hpp"
#include "spotting/self_spot.hpp"
#include "spotting/spot_list.hpp"

namespace korvale::shell {

// The arguments of each command, in the order they are read.
struct LanguageArgs {
    bool english = false;
};
constexpr auto json_record(json::type_t<LanguageArgs>) {
    return json::record<LanguageArgs>("LanguageArgs", json::field("english", &LanguageArgs::english));
}

struct InviteMailArgs {
    std::string invitation;
    std::string logbook;
};
constexpr auto json_record(json::type_t<InviteMailArgs>) {
    return json::record<InviteMailArgs>("InviteMailArgs", json::field("invitation", &InviteMailArgs::invitation),
                                        json::field("logbook", &InviteMailArgs::logbook));
}

struct ProfileArgs {
    std::string provider;
    std::string call;
};
constexpr auto json_record(json::type_t<ProfileArgs>) {
    return json::record<ProfileArgs>("ProfileArgs", json::field("provider", &ProfileArgs::provider),
                                     json::field("call", &ProfileArgs::call));
}

// `target` is always {"kind": "Any"} and is not read.
struct ListenArgs {
    std::string event;
    std::uint32_t handler = 0;
};
constexpr auto json_record(json::type_t<ListenArgs>) {
    return json::record<ListenArgs>("ListenArgs", json::field("event", &ListenArgs::event),
                                    json::field("handler", &ListenArgs::handler));
}

struct UnlistenArgs {
    std::string event;
    std::uint32_t event_id = 0;
};
constexpr auto json_record(json::type_t<UnlistenArgs>) {
    return json::record<UnlistenArgs>("UnlistenArgs", json::field("event", &UnlistenArgs::event),
                                      json::field("eventId", &UnlistenArgs::event_id));
}

enum class Theme { light, dark };
constexpr auto json_enum(json::type_t<Theme>) {
    return json::enumeration<Theme>({{Theme::light, "light"}, {Theme::dark, "dark"}});
}

// `label` names the only window, `main`, and is not read. A null value
// follows the system; the member itself must be given.
struct ThemeArgs {
    std::optional<Theme> value;
};
constexpr auto json_record(json::type_t<ThemeArgs>) {
    return json::record<ThemeArgs>("ThemeArgs", json::field("value", &ThemeArgs::value));
}

// desktop_request, mobile_request and field_request: the logbook the
// calling view shows, then the request, read by the request readers.
struct RequestArgs {
    std::string logbook;
    json::Value request;
};
constexpr auto json_record(json::type_t<RequestArgs>) {
    return json::record<RequestArgs>("RequestArgs", json::field("logbook", &RequestArgs::logbook),
                                     json::field("request", &RequestArgs::request));
}

// The logbook commands: `logbook` is the id the page believes active, `id`
// the logbook acted on, `name` the name typed to confirm a deletion.
struct LogbookArgs {
    std::string logbook;
};
constexpr auto json_record(json::type_t<LogbookArgs>) {
    return json::record<LogbookArgs>("LogbookArgs", json::field("logbook", &LogbookArgs::logbook));
}
struct LogbookIdArgs {
    std::string logbook;
    std::string id;
};
constexpr auto json_record(json::type_t<LogbookIdArgs>) {
    return json::record<LogbookIdArgs>("LogbookIdArgs", json::field("logbook", &LogbookIdArgs::logbook),
                                       json::field("id", &LogbookIdArgs::id));
}
struct DeleteLogbookArgs {
    std::string logbook;
    std::string id;
    std::string name;
};
constexpr auto json_record(json::type_t<DeleteLogbookArgs>) {
    return json::record<DeleteLogbookArgs>("DeleteLogbookArgs", json::field("logbook", &DeleteLogbookArgs::logbook),
                                           json::field("id", &DeleteLogbookArgs::id),
                                           json::field("name", &DeleteLogbookArgs::name));
}

// The dialog commands. `filter` and `options` travel on unchanged, read
// by the export request itself; `count` serves only the proposed name.
struct SaveAdifArgs {
    std::string logbook;
    std::vector<std::string> ids;
    json::Value filter;
    std::optional<std::uint64_t> count;
};
constexpr auto json_record(json::type_t<SaveAdifArgs>) {
    return json::record<SaveAdifArgs>(
        "SaveAdifArgs", json::field("logbook", &SaveAdifArgs::logbook), json::field("ids", &SaveAdifArgs::ids),
        json::field("filter", &SaveAdifArgs::filter), json::optional("count", &SaveAdifArgs::count));
}
// save_qsl and save_qsl_folder: the contacts whose confirmations go out.
struct SaveQslArgs {
    std::string logbook;
    std::vector<std::string> ids;
};
constexpr auto json_record(json::type_t<SaveQslArgs>) {
    return json::record<SaveQslArgs>("SaveQslArgs", json::field("logbook", &SaveQslArgs::logbook),
                                     json::field("ids", &SaveQslArgs::ids));
}
struct SaveCabrilloArgs {
    std::string logbook;
    std::string contest;
    std::string start;
    json::Value options;
};
constexpr auto json_record(json::type_t<SaveCabrilloArgs>) {
    return json::record<SaveCabrilloArgs>("SaveCabrilloArgs", json::field("logbook", &SaveCabrilloArgs::logbook),
                                          json::field("contest", &SaveCabrilloArgs::contest),
                                          json::field("start", &SaveCabrilloArgs::start),
                                          json::field("options", &SaveCabrilloArgs::options));
}
struct PickTqslArgs {
    std::string logbook;
    bool hamlib = false;
};
constexpr auto json_record(json::type_t<PickTqslArgs>) {
    return json::record<PickTqslArgs>("PickTqslArgs", json::field("logbook", &PickTqslArgs::logbook),
                                      json::field("hamlib", &PickTqslArgs::hamlib));
}
struct PickBackupFolderArgs {
    std::string logbook;
    bool restore = false;
};
constexpr auto json_record(json::type_t<PickBackupFolderArgs>) {
    return json::record<PickBackupFolderArgs>("PickBackupFolderArgs",
                                              json::field("logbook", &PickBackupFolderArgs::logbook),
                                              json::field("restore", &PickBackupFolderArgs::restore));
}
struct SavePackageArgs {
    std::string logbook;
    std::string preview;
};
constexpr auto json_record(json::type_t<SavePackageArgs>) {
    return json::record<SavePackageArgs>("SavePackageArgs", json::field("logbook", &SavePackageArgs::logbook),
                                         json::field("preview", &SavePackageArgs::preview));
}
struct SaveRecoveryArgs {
    std::string logbook;
    std::string passphrase;
};
constexpr auto json_record(json::type_t<SaveRecoveryArgs>) {
    return json::record<SaveRecoveryArgs>("SaveRecoveryArgs", json::field("logbook", &SaveRecoveryArgs::logbook),
                                          json::field("passphrase", &SaveRecoveryArgs::passphrase));
}

// heard: the spot lists to fetch, in order, a repeated one again.
struct HeardArgs {
    std::vector<spotting::SpotProgram> sources;
};
constexpr auto json_record(json::type_t<HeardArgs>) {
    return json::record<HeardArgs>("HeardArgs", json::field("sources", &HeardArgs::sources));
}

// spot: the self-spot form, and whether to post it or only check it.
struct SpotArgs {
    spotting::Spot spot;
    bool send = false;
};
constexpr auto json_record(json::type_t<SpotArgs>) {
    return json::record<SpotArgs>("SpotArgs", json::field("spot", &SpotArgs::spot),
                                  json::field("send", &SpotArgs::send));
}

// basemap: one piece of the base map.
struct BasemapArgs {
    requests::MapPart part;
};
constexpr auto json_record(json::type_t<BasemapArgs>) {
    return json::record<BasemapArgs>("BasemapArgs", json::field("part", &BasemapArgs::part));
}

// Which command takes which arguments. Commands not listed take none.
template <class Args>
struct ArgumentsOf {
    using type = Args;
    std::string_view command;
};
inline constexpr std::tuple kCommandArguments{
    ArgumentsOf<LanguageArgs>{"set_language"},
    ArgumentsOf<RequestArgs>{"desktop_request"},
    ArgumentsOf<RequestArgs>{"mobile_request"},
    ArgumentsOf<RequestArgs>{"field_request"},
    ArgumentsOf<LogbookArgs>{"equipment_sources"},
    ArgumentsOf<LogbookIdArgs>{"switch_logbook"},
    ArgumentsOf<LogbookArgs>{"add_logbook"},
    ArgumentsOf<LogbookIdArgs>{"logbook_removal"},
    ArgumentsOf<DeleteLogbookArgs>{"delete_logbook"},
    ArgumentsOf<SaveAdifArgs>{"save_adif"},
    ArgumentsOf<SaveCabrilloArgs>{"save_cabrillo"},
    ArgumentsOf<SaveQslArgs>{"save_qsl"},
    ArgumentsOf<SaveQslArgs>{"save_qsl_folder"},
    ArgumentsOf<LogbookArgs>{"pick_adif"},
    ArgumentsOf<PickTqslArgs>{"pick_tqsl"},
    ArgumentsOf<LogbookArgs>{"pick_recovery"},
    ArgumentsOf<PickBackupFolderArgs>{"pick_backup_folder"},
    ArgumentsOf<SavePackageArgs>{"save_package"},
    ArgumentsOf<SaveRecoveryArgs>{"save_recovery"},
    ArgumentsOf<LogbookArgs>{"show_backup_folder"},
    ArgumentsOf<InviteMailArgs>{"open_invite_mail"},
    ArgumentsOf<ProfileArgs>{"open_profile_page"},
    ArgumentsOf<HeardArgs>{"heard"},
    ArgumentsOf<ListenArgs>{"plugin:event|listen"},
    ArgumentsOf<UnlistenArgs>{"plugin:event|unlisten"},
    ArgumentsOf<ThemeArgs>{"plugin:window|set_theme"},
    ArgumentsOf<SpotArgs>{"spot"},
    ArgumentsOf<BasemapArgs>{"basemap"},
};

}  // namespace korvale::shell
