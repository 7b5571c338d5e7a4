/*
 * Passes the discovery requests on to the session's network layer; a search asks the session's
 * current discovery target and returns the offers found.
 */
#include "handlers/sync/discovery/discovery.hpp"

#include "session_network/discovery.hpp"

namespace korvale::handlers {

void switch_discovery(session::Session& session, bool enabled) {
    session_network::start_discovery(session.shared(), enabled);
}

std::vector<discovery::PairingHost> find_pairing(session::Session& session) {
    return discovery::find_pairing_offers(session_network::discovery_target(session));
}

}  // namespace korvale::handlers
