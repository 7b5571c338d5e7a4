/*
 * Reads each device's chain head from the nodes table and turns the heads of granted devices into
 * the vector that sync exchanges.
 */
#include "projection/chain_heads.hpp"

#include "store/bundle.hpp"
#include "store/replicated.hpp"

namespace korvale::projection {

std::optional<DeviceHead> latest_device_node(store::Connection& connection, const Uuid& device) {
    store::Statement s(connection,
                       "SELECT sequence, digest, previous FROM nodes WHERE device_id=? ORDER BY sequence DESC LIMIT 1");
    const std::string id = device.to_string();
    s.bind(1, std::string_view(id));
    // No row means the device has no node yet, which is a normal answer and not an error.
    if (!s.step()) return std::nullopt;
    return DeviceHead{device, s.integer(0), s.text(1), s.optional_text(2)};
}

std::map<Uuid, Frontier> device_frontiers(store::Connection& connection) {
    const auto grants = store::load_table_json(
        connection, store::Table::grants, [](std::string_view t) { return json::from_text<store::SignedGrant>(t); });
    std::map<Uuid, Frontier> out;
    for (const store::SignedGrant& grant : grants) {
        const Uuid& device = grant.body.device.id;
        // A granted device without events is left out instead of getting a zero frontier; several
        // grants for one device just write the same entry again.
        if (auto head = latest_device_node(connection, device))
            out[device] = Frontier{static_cast<std::uint64_t>(head->sequence), head->digest};
    }
    return out;
}

store::KnowledgeVector local_knowledge_vector(store::Connection& connection) {
    store::KnowledgeVector vector{device_frontiers(connection)};
    // Checked before it is returned, so a caller gets no vector that failed the bounds.
    store::check_knowledge_vector(vector);
    return vector;
}

}  // namespace korvale::projection
