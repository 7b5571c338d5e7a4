#pragma once
// Which contacts still wait for eQSL, and under which account each goes:
// a live contact not marked sent (EQSL_QSL_SENT a lone Y, either case)
// whose station callsign has an account. Those without an account are
// only counted.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "eqsl/accounts.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "store/store.hpp"

namespace korvale::eqsl {

struct EqslPending {
    std::vector<std::string> heads;  // of every variant, in view order: what the marking expects
    Uuid id;
    model::Qso contact;  // confirmations already in its fields
    bool operator==(const EqslPending&) const = default;
};

struct PendingContacts {
    std::vector<EqslPending> contacts;  // oldest start first, id order among equal starts
    std::uint64_t other_station = 0;    // would wait, but no account takes their station callsign
};

// Trimmed, ASCII letters upper-cased, every "-" removed.
std::string eqsl_account_key(std::string_view callsign);

// The first account, in user order, whose user name has the callsign's key.
std::optional<std::pair<std::string, Account>> find_eqsl_account(const Accounts& accounts, std::string_view callsign);

// Over every contact, or only over those in ids (an empty list selects none).
PendingContacts eqsl_pending_contacts(store::Store& store, const std::optional<std::vector<Uuid>>& ids);
// As above, over the views given (a session's contact cache, in any order)
// instead of every view read from the store.
PendingContacts eqsl_pending_contacts(store::Store& store, std::span<const model::SharedView> views,
                                      const std::optional<std::vector<Uuid>>& ids);

struct EqslWaiting {
    std::uint64_t waiting = 0;
    std::uint64_t other_station = 0;
    bool operator==(const EqslWaiting&) const = default;
};
constexpr auto json_record(json::type_t<EqslWaiting>) {
    return json::record<EqslWaiting>("EqslWaiting", json::field("waiting", &EqslWaiting::waiting),
                                     json::field("other_station", &EqslWaiting::other_station));
}
// The contacts an eQSL send would take (`waiting`) and those it would leave
// for want of an account for their station callsign; with ids, only those.
EqslWaiting eqsl_waiting(store::Store& store, const std::optional<std::vector<Uuid>>& ids = std::nullopt);
// As above, over the views given (a session's contact cache) instead of
// every view read from the store.
EqslWaiting eqsl_waiting(store::Store& store, std::span<const model::SharedView> views,
                         const std::optional<std::vector<Uuid>>& ids);

}  // namespace korvale::eqsl
