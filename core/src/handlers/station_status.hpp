#pragma once
// What the station workers of one logbook publish, each record behind its
// own lock: a session slot, read by the snapshot and the contact entry.
#include <string>

#include "base/threads.hpp"
#include "hamlib_client/rig_sends.hpp"
#include "hamlib_client/rig_status.hpp"
#include "hamlib_client/rotor_status.hpp"
#include "hamlib_daemons/daemon_status.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::handlers {

struct StationStatus {
    Guarded<wsjtx::Status> wsjtx{std::string("wsjtx status unavailable")};
    Guarded<hamlib_client::rig::Status> rig{std::string("rig status unavailable")};
    hamlib_client::RigSends rig_sends;
    Guarded<hamlib_daemons::DaemonStatus> rig_daemon{std::string("rig daemon status unavailable")};
    Guarded<hamlib_client::rotor::Status> rotor{std::string("rotor status unavailable")};
    Guarded<hamlib_daemons::DaemonStatus> rotor_daemon{std::string("rotor daemon status unavailable")};
};

}  // namespace korvale::handlers
