#include "handlers/sync/discovery/discovery.hpp"

#include "session/discovery.hpp"

namespace korvale::handlers {

void switch_discovery(session::Session& session, bool enabled) { session::start_discovery(session.shared(), enabled); }

std::vector<discovery::PairingHost> find_pairing(session::Session& session) {
    return discovery::find_pairing_offers(session::discovery_target(session));
}

}  // namespace korvale::handlers
