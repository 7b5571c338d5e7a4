#pragma once
// What the station workers of one logbook publish, each record behind its
// own lock: a session slot, read by the snapshot and the contact entry.
#include <string>

#include "base/threads.hpp"
#include "hamlib/daemon_status.hpp"
#include "hamlib_io/rig_sends.hpp"
#include "hamlib_io/rig_status.hpp"
#include "hamlib_io/rotor_status.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::handlers {

struct StationStatus {
    Guarded<wsjtx::Status> wsjtx{std::string("wsjtx status unavailable")};
    Guarded<hamlib_io::rig::Status> rig{std::string("rig status unavailable")};
    hamlib_io::RigSends rig_sends;
    Guarded<hamlib::DaemonStatus> rig_daemon{std::string("rig daemon status unavailable")};
    Guarded<hamlib_io::rotor::Status> rotor{std::string("rotor status unavailable")};
    Guarded<hamlib::DaemonStatus> rotor_daemon{std::string("rotor daemon status unavailable")};
};

}  // namespace korvale::handlers
