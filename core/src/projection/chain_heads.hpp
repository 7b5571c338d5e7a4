#pragma once
// The head of each device's event chain, and the frontier of every granted
// device that sync compares with a peer's.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "store/sqlite.hpp"
#include "store/sync_state.hpp"

namespace korvale::projection {

struct DeviceHead {
    Uuid device;
    std::int64_t sequence = 0;
    std::string digest;
    std::optional<std::string> previous;
    bool operator==(const DeviceHead&) const = default;
};

using store::Frontier;

// The node of the device with the highest sequence; none before its first event.
std::optional<DeviceHead> latest_device_node(store::Connection& connection, const Uuid& device);

// Every granted device that has written an event, by device.
std::map<Uuid, Frontier> device_frontiers(store::Connection& connection);

// The frontiers as the vector this device tells its peers, held to the same
// bounds as a peer's vector (store::check_knowledge_vector).
store::KnowledgeVector local_knowledge_vector(store::Connection& connection);

}  // namespace korvale::projection
