#pragma once
// Local-network discovery of one logbook session: starting and stopping its
// worker, the discovery status it keeps in the connection state, and the
// warning about the pairing advertisement.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "discovery/udp.hpp"
#include "session/session.hpp"

namespace korvale::session {

// The discovery settings of a new session: the fixed defaults, unless
// KORVALE_DISCOVERY_BIND or KORVALE_DISCOVERY_TARGET name others (browser
// and window tests point them at loopback so that nothing they run
// broadcasts onto the network).
discovery::DiscoveryConfig discovery_config_of_environment();

// The session's discovery target as an IPv4 socket address, or its
// bilingual error.
discovery::SocketAddress discovery_target(Session& session);

// With enabled, starts the worker unless one runs: the device must have
// joined ("discovery works only after creating or joining a log") and the
// discovery port must be free. Without, stops it and clears the status.
void start_discovery(const std::shared_ptr<Session>& session, bool enabled);

// Clears the running flag, waits for the worker and clears the discovery
// status; "discovery unavailable" when the slot is poisoned.
void stop_discovery(Session& session);

// Shows the advertisement warning (failed) or clears it when it stands in
// the current language; notifies when network_error changed.
void report_pairing_advertisement(Session& session, bool failed);

// The LAN listener's address as a device on the way to the discovery
// target dials it, or nothing.
std::optional<std::string> lan_pairing_address(Session& session, std::string_view lan_address);

}  // namespace korvale::session
