#pragma once
// Joining a logbook with an invitation: the joining side's checks of the
// ticket, then the `pair` exchange with the device that issued it.
#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "pairing/ticket.hpp"
#include "store/store.hpp"
#include "sync/round.hpp"

namespace korvale::pairing {

// Everything after the ticket was read: its checks before any connection,
// then the session with the server, the context and grants stored and the
// server recorded as a known peer. `fingerprint` is compared as given.
void check_pairing_response(store::Store& store, const Ticket& ticket, std::string_view fingerprint,
                            const sync::ConnectFn& connect, const std::optional<std::string>& own_address,
                            const Clock& clock = system_clock());

}  // namespace korvale::pairing
