#pragma once
// Invitations: the ticket an administrator's device issues (a one-time
// token, where it answers, the logbook's context and its own device
// record), its text, and the token's stored form.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "store/store.hpp"
#include "store/sync_state.hpp"

namespace korvale::pairing {

using store::Ticket;

inline constexpr std::size_t kTicketTextLimit = 16'384;
inline constexpr std::int64_t kInviteLifetime = 300;
inline constexpr std::int64_t kMaxTicketLifetime = 3600;

// What the invitations table keeps of a token: the lower-case hex SHA-256
// of its 64 characters.
std::string ticket_token_hash(std::string_view token);
// 32 bytes from the secure source as 64 lower-case hex digits.
std::string new_ticket_token();

// A ticket for `address` valid `lifetime` seconds (1..3600), its token's
// hash stored. Only the device holding the collection's authority secret
// issues them.
Ticket issue_invitation(store::Store& store, std::string_view address, std::int64_t lifetime,
                        const Clock& clock = system_clock());

// The pretty text an operator passes on, and back: "invitation too large"
// at 16,385 bytes or more, else "invalid JSON invitation" for text that is
// no ticket.
std::string write_ticket(const Ticket& ticket);
Ticket read_ticket(std::string_view text);

}  // namespace korvale::pairing
