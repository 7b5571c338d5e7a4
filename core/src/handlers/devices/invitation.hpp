#pragma once
// Invitations: the ticket another computer joins the logbook with, the
// address it dials, and the invite request that issues one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "json/json.hpp"
#include "session/connection_state.hpp"
#include "session/session.hpp"
#include "store/store.hpp"
#include "store/sync_state.hpp"

namespace korvale::handlers {

// Where local-network discovery announces; the interface that reaches it
// is the one other devices of the network reach this one on.
inline constexpr std::string_view kDiscoveryTarget = "255.255.255.255:7356";

// The listener address as others dial it: unchanged unless its IP is
// unspecified, then with the IP of the interface that routes to `target`
// (an IPv4 socket address; no datagram is sent). None whenever that cannot
// be found.
std::optional<std::string> reachable_lan_address(std::string_view listener, std::string_view target);

// The default address of an invitation: the route address, else the
// reachable LAN listener address, else none. Called with the state locked.
std::optional<std::string> invitation_address(const session::ConnectionState& state, std::string_view target);

struct InviteAnswer {
    std::string ticket;  // the ticket as pretty JSON
    std::string fingerprint;
    std::int64_t expires = 0;
    bool operator==(const InviteAnswer&) const = default;
};
constexpr auto json_record(json::type_t<InviteAnswer>) {
    return json::record<InviteAnswer>("InviteAnswer", json::field("ticket", &InviteAnswer::ticket),
                                      json::field("fingerprint", &InviteAnswer::fingerprint),
                                      json::field("expires", &InviteAnswer::expires));
}

// The invite request: the given address or the default one, checked
// against the running routes, then a ticket of pairing::kInviteLifetime.
InviteAnswer handle_invite(session::Session& session, const std::optional<std::string>& address,
                           std::string_view target = kDiscoveryTarget, const Clock& clock = system_clock());

}  // namespace korvale::handlers
