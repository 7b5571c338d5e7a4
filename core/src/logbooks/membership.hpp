#pragma once
// Who belongs to a logbook: the administrator (the device holding the
// authority secret) grants devices that pair with it and revokes them; a
// joining device adopts the context and grants it was sent; revoked devices
// may be hidden from the device list.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/time.hpp"
#include "crypto/records.hpp"
#include "store/bundle.hpp"
#include "store/context.hpp"
#include "store/store.hpp"

namespace korvale::logbooks {

using store::SignedGrant;
using store::SignedRevocation;

// Carried by the refusal of an invitation another device used.
extern const ErrorMark kInvitationUsed;

// Grants device (checking the invitation when a token is given: unused or
// used by this same device, and not past its expiry second) and returns
// every grant of the logbook in id order. A token another device used
// fails carrying kInvitationUsed.
std::vector<SignedGrant> enroll_peer(store::Store& store, const crypto::Device& device,
                                     std::optional<std::string_view> token, const Clock& clock = system_clock());

// Adopts the context and grants an administrator sent. The context already
// held must be the same one; one that is present but unreadable refuses the
// join rather than being replaced.
// `logbook` is the name an admitting device of an earlier version gave the
// log in `paired`: kept as this device's own name for it until the log's
// name setting arrives.
// A blank or overlong name is left out.
void join_collection(store::Store& store, const store::Context& context, const std::vector<SignedGrant>& grants,
                     const std::optional<std::string>& logbook = std::nullopt);

// Revokes device at its latest event and rebuilds the projection; refuses
// this device itself.
SignedRevocation revoke_device(store::Store& store, const Uuid& device);

void hide_revoked_device(store::Store& store, const Uuid& device, bool hide);
std::set<Uuid> load_hidden_devices(store::Store& store);

struct InviteRow {
    std::int64_t expires = 0;  // Unix seconds
    std::optional<std::string> used_by;
};
// "invitation not found" without a row.
InviteRow invite_row(store::Store& store, std::string_view token_hash);

}  // namespace korvale::logbooks
