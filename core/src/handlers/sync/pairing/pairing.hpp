#pragma once
// The pairing requests: the window an administrator's device opens and
// closes, the operator's answer to the device that waits, this device's own
// request to join by code, and joining with an invitation.
#include <optional>
#include <string>
#include <string_view>

#include "session/session.hpp"

namespace korvale::handlers {

// Opens (or reopens) the window: a fresh code, 600 s, no attempts taken.
// The LAN listener is started first, on its LAN port.
void open_pairing(session::Session& session);
// Ends the window; a waiting device is answered no.
void close_pairing(session::Session& session);
void answer_pairing(session::Session& session, bool accept);

// The address this device gives a peer at `peer_address`: its route
// address when it has one; else, for an IP socket address that is not
// multicast while the LAN listener runs, the local address that reaches
// the peer with the listener's port; else none.
std::optional<std::string> own_pairing_address(session::Session& session, std::string_view peer_address);

// Checks the request and starts the "korvale-pairing" thread; its outcome
// arrives in the connection state.
void request_code_pairing(session::Session& session, std::string_view address, std::string_view code);

// The whole ticket exchange, under the session's connection lock.
void join_with_ticket(session::Session& session, std::string_view ticket, std::string_view fingerprint);

}  // namespace korvale::handlers
