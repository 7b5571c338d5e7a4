#pragma once
// The two ways other devices reach this one, switched to match the sync
// preferences: the local-network listener with discovery, and the Internet
// route: the peer-to-peer endpoint with its accept thread.
#include "session/session.hpp"

namespace korvale::handlers {

// Refuses a device whose grant does not check (revoked, say); then the
// listener on its LAN port, and discovery once the device has joined. A device
// without a grant still listens.
void connect_peers(session::Session& session);

// The Internet route: the keys in secure storage are checked, the endpoint
// started and its accept thread run. Nothing when the route address is
// recorded.
void start_internet_listener(session::Session& session);

// Brings the running routes in line with the two switches: the local
// network first (its failure leaves the Internet route as it was), then the
// Internet route; switching that off clears the route address and tells the
// front end.
void apply_network_switches(session::Session& session, bool lan, bool internet);

// The network request: stores both switches, applies them, and leaves a
// failure's full text as the session's network error before throwing it.
void switch_network(session::Session& session, bool lan, bool internet);

// The network error is worded when it happens: with one standing, the
// routes are brought in line with the stored switches once more, so that
// what still fails says so in the current language. Never throws.
void retry_network_failure(session::Session& session);

}  // namespace korvale::handlers
