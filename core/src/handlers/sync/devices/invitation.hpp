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
                           const Clock& clock = system_clock());

}  // namespace korvale::handlers
