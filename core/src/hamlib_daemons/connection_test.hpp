#pragma once
// Tries a radio's launch once: a private rigctld on a free port, one read
// of frequency and mode through it, then the daemon is stopped.
#include <optional>
#include <string>

#include "hamlib_client/rig_client.hpp"
#include "hamlib_daemons/supervisor.hpp"
#include "model/launch.hpp"

namespace korvale::hamlib_daemons {

hamlib_client::RigReading test_radio_connection(const model::Launch& launch, const std::optional<std::string>& folder,
                                                const SupervisorTiming& timing = {});

}  // namespace korvale::hamlib_daemons
