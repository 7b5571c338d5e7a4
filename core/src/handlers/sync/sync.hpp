#pragma once
// The sync request: one round with every known device over the routes that
// are switched on, and one outcome per device.
#include <optional>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "session/session.hpp"
#include "sync/peers.hpp"

namespace korvale::handlers {

struct SyncOutcome {
    Uuid device;
    bool ok = false;
    std::optional<std::string> error;
    bool operator==(const SyncOutcome&) const = default;
};
constexpr auto json_record(json::type_t<SyncOutcome>) {
    return json::record<SyncOutcome>("SyncOutcome", json::field("device", &SyncOutcome::device),
                                     json::field("ok", &SyncOutcome::ok), json::optional("error", &SyncOutcome::error));
}

// Why a device with none of its addresses usable cannot be reached;
// `addresses` are all those known for it.
std::string internet_route_unknown_message(const std::vector<std::string>& addresses, bool lan, bool internet);

// The peers with at least one address, then those with none, each in order.
std::pair<std::vector<sync::SyncTarget>, std::vector<sync::SyncTarget>> split_peers_by_route(
    std::vector<sync::SyncTarget> peers);

// A revoked device answers no outcomes.
std::vector<SyncOutcome> handle_sync(session::Session& session);

}  // namespace korvale::handlers
