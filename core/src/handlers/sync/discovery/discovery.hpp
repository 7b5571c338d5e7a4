#pragma once
// The local-network discovery requests: switching the worker on or off,
// and the joining side's search for devices whose pairing is open.
#include <vector>

#include "discovery/find_pairing.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

void switch_discovery(session::Session& session, bool enabled);

// The devices that answered a probe to the discovery target within 900 ms.
std::vector<discovery::PairingHost> find_pairing(session::Session& session);

}  // namespace korvale::handlers
