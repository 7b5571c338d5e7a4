#pragma once
// The devices of the logbook as the snapshot lists them: each granted
// device with its address, route, revocation and sync state; and, on a
// revoked device, what it wrote that never reached the others.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "crypto/records.hpp"
#include "json/json.hpp"
#include "session/connection_state.hpp"
#include "store/sqlite.hpp"
#include "store/store.hpp"
#include "store/sync_state.hpp"

namespace korvale::handlers {

struct DeviceStatus {
    crypto::Device device;
    std::optional<std::string> address;  // remembered local-network address
    bool internet_route = false;
    bool revoked = false;
    bool hidden = false;
    std::optional<session::PeerSyncStatus> sync;
    bool operator==(const DeviceStatus&) const = default;
};

// On a revoked device: its own contacts whose latest changes no other
// device confirmed having. They stay here and are never sent: no device
// takes this one's changes any more.
struct UnsentContact {
    Uuid id;
    std::string call;
    std::string start_utc;
    bool operator==(const UnsentContact&) const = default;
};
struct UnsentEntries {
    std::uint64_t count = 0;              // every such contact
    std::vector<UnsentContact> contacts;  // the first kUnsentShown, oldest first
    bool operator==(const UnsentEntries&) const = default;
};
inline constexpr std::size_t kUnsentShown = 50;

// The sum over the local frontiers of how far each runs past the
// confirmed vector's sequence for the same device (0 when absent, never
// negative).
std::uint64_t pending_count(const std::map<Uuid, store::Frontier>& local, const store::KnowledgeVector& confirmed);

// Every granted device, named from `names`, with the sync outcomes of this
// run where there are any, else what the store confirms.
std::vector<DeviceStatus> device_list(store::Store& store, const std::map<Uuid, std::string>& names,
                                      const std::map<Uuid, session::PeerSyncStatus>& outcomes);

// The contacts whose changes by `device` run past what any other device
// confirmed having of that device's chain.
UnsentEntries unsent_entries(store::Connection& connection, const Uuid& device);

constexpr auto json_record(json::type_t<DeviceStatus>) {
    return json::record<DeviceStatus>(
        "DeviceStatus", json::field("device", &DeviceStatus::device), json::optional("address", &DeviceStatus::address),
        json::field("internet_route", &DeviceStatus::internet_route), json::field("revoked", &DeviceStatus::revoked),
        json::field("hidden", &DeviceStatus::hidden), json::optional("sync", &DeviceStatus::sync));
}
constexpr auto json_record(json::type_t<UnsentContact>) {
    return json::record<UnsentContact>("UnsentContact", json::field("id", &UnsentContact::id),
                                       json::field("call", &UnsentContact::call),
                                       json::field("start_utc", &UnsentContact::start_utc));
}
constexpr auto json_record(json::type_t<UnsentEntries>) {
    return json::record<UnsentEntries>("UnsentEntries", json::field("count", &UnsentEntries::count),
                                       json::field("contacts", &UnsentEntries::contacts));
}

}  // namespace korvale::handlers
