#pragma once
// The other devices of the logbook as the device list manages them: the
// relay of the Internet route, revoking a device, hiding a revoked one, and
// the address a device is reached at. Each checks everything before it
// writes; a refusal changes nothing.
#include <optional>
#include <string>
#include <string_view>

#include "base/ids.hpp"
#include "session/connection_state.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

// Whether the Internet route runs, so that a relay change would only take
// effect after a restart. This build has no endpoint of its own; a route
// address in the connection state is the sign of one. Takes the state as
// the caller holds it locked.
bool endpoint_in_use(const session::ConnectionState& state) noexcept;
// The same, locking the state; a poisoned state counts as in use.
bool endpoint_in_use(session::Session& session);

// Refused while the route runs. A blank or absent url removes the setting;
// any other is stored in its normalised form.
void set_relay(session::Session& session, const std::optional<std::string>& url);

// The trimmed name must be the device's current display name exactly.
void revoke_named_device(session::Session& session, const Uuid& device, std::string_view name);

// Only a revoked device can be hidden or shown again.
void set_device_hidden(session::Session& session, const Uuid& device, bool hidden);

// A route address that parses, or an IP socket address of one host; stored
// exactly as given.
void remember_device_address(session::Session& session, const Uuid& device, const std::string& address);

}  // namespace korvale::handlers
