#pragma once
// What the daemon supervisor publishes about rigctld or rotctld; only written.
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.hpp"

namespace korvale::hamlib_daemons {

enum class DaemonState { off, starting, running, external, missing, failed };

struct DaemonStatus {
    DaemonState state = DaemonState::off;
    std::optional<std::string> message;  // in the message language of the moment
    std::optional<std::string> program;  // the daemon program in use
    std::optional<std::uint32_t> pid;    // of the daemon the program started
    bool operator==(const DaemonStatus&) const = default;
};

constexpr auto json_enum(json::type_t<DaemonState>) {
    return json::enumeration<DaemonState>({{DaemonState::off, "off"},
                                           {DaemonState::starting, "starting"},
                                           {DaemonState::running, "running"},
                                           {DaemonState::external, "external"},
                                           {DaemonState::missing, "missing"},
                                           {DaemonState::failed, "failed"}});
}
constexpr auto json_record(json::type_t<DaemonStatus>) {
    return json::record<DaemonStatus>(
        "DaemonStatus", json::field("state", &DaemonStatus::state), json::optional("message", &DaemonStatus::message),
        json::optional("program", &DaemonStatus::program), json::optional("pid", &DaemonStatus::pid));
}

}  // namespace korvale::hamlib_daemons
