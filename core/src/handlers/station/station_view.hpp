#pragma once
// The station as the snapshot shows it: the WSJT-X listener, the rig and
// the rotor, each its stored settings beside what its worker publishes.
#include <optional>
#include <vector>

#include "hamlib_client/rig_status.hpp"
#include "hamlib_client/rotor_status.hpp"
#include "hamlib_daemons/daemon_status.hpp"
#include "json/json.hpp"
#include "model/launch.hpp"
#include "model/rig_settings.hpp"
#include "model/rotor_settings.hpp"
#include "session/session.hpp"
#include "store/sqlite.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::handlers {

struct WsjtxView {
    wsjtx::Preferences preferences;
    wsjtx::Status status;
    bool operator==(const WsjtxView&) const = default;
};

struct RigView {
    model::rig::Preferences preferences;
    hamlib_client::rig::Status status;
    std::vector<model::RadioLaunch> launches;
    hamlib_daemons::DaemonStatus daemon;
    bool operator==(const RigView&) const = default;
};

struct RotorView {
    model::rotor::Preferences preferences;
    hamlib_client::rotor::Status status;
    std::optional<model::Launch> launch;
    hamlib_daemons::DaemonStatus daemon;
    bool operator==(const RotorView&) const = default;
};

struct StationView {
    WsjtxView wsjtx;
    RigView rig;
    RotorView rotor;
};

// The stored settings read from the connection; a worker's poisoned status
// shows as its empty status.
StationView station_view(session::Session& session, store::Connection& connection);

constexpr auto json_record(json::type_t<WsjtxView>) {
    return json::record<WsjtxView>("WsjtxView", json::field("preferences", &WsjtxView::preferences),
                                   json::field("status", &WsjtxView::status));
}
constexpr auto json_record(json::type_t<RigView>) {
    return json::record<RigView>("RigView", json::field("preferences", &RigView::preferences),
                                 json::field("status", &RigView::status), json::field("launches", &RigView::launches),
                                 json::field("daemon", &RigView::daemon));
}
constexpr auto json_record(json::type_t<RotorView>) {
    return json::record<RotorView>(
        "RotorView", json::field("preferences", &RotorView::preferences), json::field("status", &RotorView::status),
        json::optional("launch", &RotorView::launch), json::field("daemon", &RotorView::daemon));
}

}  // namespace korvale::handlers
