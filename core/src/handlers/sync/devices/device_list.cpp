/*
 * Reports on the devices of a logbook from its replicated tables: a status for each granted
 * device, and the contacts one device wrote that no other is known to hold. Both rest on the
 * peer_sync rows, where each peer's confirmed knowledge gives the highest sequence it has seen per
 * writing device. Comparing those sequences with local ones yields the pending and unsent figures.
 */
#include "handlers/sync/devices/device_list.hpp"

#include <algorithm>
#include <set>
#include <string_view>

#include "logbooks/membership.hpp"
#include "logbooks/routes.hpp"
#include "projection/chain_heads.hpp"
#include "store/bundle.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::handlers {

namespace {

template <class T>
std::vector<T> table_records(store::Connection& c, store::Table table) {
    return store::load_table_json(c, table, [](std::string_view t) { return json::from_text<T>(t); });
}

}  // namespace

// Sums, over the writing devices known locally, how far the confirmed sequence lags behind. With
// local A at 10 and B at 4, and A confirmed to 7 and B not at all, the result is 3 + 4 = 7.
std::uint64_t pending_count(const std::map<Uuid, store::Frontier>& local, const store::KnowledgeVector& confirmed) {
    std::uint64_t sum = 0;
    for (const auto& [device, frontier] : local) {
        const auto seen = confirmed.devices.find(device);
        const std::uint64_t known = seen == confirmed.devices.end() ? 0 : seen->second.sequence;
        // The sequences are unsigned, so the guard keeps a peer that is ahead of the local log
        // from wrapping the difference into a huge number.
        if (frontier.sequence > known) sum += frontier.sequence - known;
    }
    return sum;
}

std::vector<DeviceStatus> device_list(store::Store& store, const std::map<Uuid, std::string>& names,
                                      const std::map<Uuid, session::PeerSyncStatus>& outcomes) {
    store::Connection& c = store.connection;
    const auto grants = table_records<store::SignedGrant>(c, store::Table::grants);
    const auto revocations = table_records<store::SignedRevocation>(c, store::Table::revocations);
    const auto peers = store::load_table_json(c, store::Table::peers, store::read_peer_str);
    const auto routes = logbooks::current_routes(store);
    const auto local = projection::device_frontiers(c);
    const auto peer_sync = store::load_table_json(c, store::Table::peer_sync, store::read_peer_sync_str);
    const auto hidden = logbooks::load_hidden_devices(store);

    // Gathered once as a set, so that repeated revocations of a device collapse and each grant
    // needs just a lookup.
    std::set<Uuid> revoked;
    for (const auto& r : revocations) revoked.insert(r.body.device);
    std::vector<DeviceStatus> out;
    out.reserve(grants.size());
    // Grants drive the list: a revoked or hidden device keeps its entry and is flagged, while a
    // peer without a grant does not appear.
    for (const auto& grant : grants) {
        DeviceStatus entry;
        entry.device = grant.body.device;
        // Refers into entry, so it must not be used after entry is moved into the result.
        const Uuid& id = entry.device.id;
        if (const auto name = names.find(id); name != names.end()) entry.device.name = name->second;
        const auto peer =
            std::find_if(peers.begin(), peers.end(), [&](const store::Peer& p) { return p.device == id; });
        if (peer != peers.end()) entry.address = peer->address;
        entry.internet_route = routes.contains(id);
        entry.revoked = revoked.contains(id);
        entry.hidden = hidden.contains(id);
        const auto row =
            std::find_if(peer_sync.begin(), peer_sync.end(), [&](const store::PeerSync& p) { return p.device == id; });
        const auto outcome = outcomes.find(id);
        // The session's outcome tells how the last attempt went, and the stored row tells what the
        // peer confirmed. Where both exist, the row's confirmed_at and pending count replace those
        // of the outcome. With neither, sync keeps its default.
        if (outcome != outcomes.end()) {
            entry.sync = outcome->second;
            if (row != peer_sync.end()) {
                entry.sync->confirmed_at = row->confirmed_at;
                entry.sync->pending = pending_count(local, row->confirmed);
            }
        } else if (row != peer_sync.end()) {
            entry.sync = session::PeerSyncStatus{false, 0, std::nullopt, row->confirmed_at,
                                                 pending_count(local, row->confirmed)};
        }
        out.push_back(std::move(entry));
    }
    return out;
}

UnsentEntries unsent_entries(store::Connection& connection, const Uuid& device) {
    // The highest sequence of this device that some other peer confirmed; one holder is enough for
    // a change to count as sent. If two peers confirmed 5 and 8, changes from 9 on are unsent.
    // With no confirmation it stays 0.
    std::uint64_t reached = 0;
    for (const store::PeerSync& row :
         store::load_table_json(connection, store::Table::peer_sync, store::read_peer_sync_str)) {
        // The device's own row is skipped, since knowing its own changes does not mean that anyone
        // else has them.
        if (row.device == device) continue;
        if (const auto seen = row.confirmed.devices.find(device); seen != row.confirmed.devices.end())
            reached = std::max(reached, seen->second.sequence);
    }
    const std::string id = device.to_string();
    // From the events themselves: once this device is revoked, the log's
    // views no longer show what it wrote past the revocation. Per contact,
    // the latest change of this device's that no one confirmed; a contact
    // whose latest such change removed it is not listed.
    constexpr std::string_view kUnsent =
        "WITH latest AS (SELECT entity_id, MAX(sequence) AS sequence FROM nodes"
        " WHERE device_id = ?1 AND sequence > ?2 AND stub = 0 AND kind != 'confirm' GROUP BY entity_id),"
        " unsent AS (SELECT n.entity_id AS id, json_extract(e.json, '$.body.payload.qso.call') AS call,"
        " json_extract(e.json, '$.body.payload.qso.start_utc') AS start_utc"
        " FROM latest JOIN nodes n ON n.device_id = ?1 AND n.sequence = latest.sequence"
        " JOIN events e ON e.id = n.digest"
        " WHERE json_extract(e.json, '$.body.payload.kind') IN ('put', 'restore')"
        " AND json_extract(e.json, '$.body.payload.qso.call') IS NOT NULL) ";
    // Count and list share the same query head and bindings, so both apply the same filter and
    // differ just in their tail.
    const auto statement = [&](std::string_view tail) {
        store::Statement s(connection, std::string(kUnsent) + std::string(tail));
        s.bind(1, std::string_view(id));
        // SQLite integers are signed 64-bit, hence the cast.
        s.bind(2, static_cast<std::int64_t>(reached));
        return s;
    };
    UnsentEntries out;
    store::Statement count = statement("SELECT COUNT(*) FROM unsent");
    if (count.step()) out.count = count.count(0);
    // The count covers all unsent contacts while this list stops at kUnsentShown. SQLite sorts
    // NULL first, so contacts without a start time lead, and the id settles ties to keep the order
    // stable.
    store::Statement list = statement("SELECT id, call, start_utc FROM unsent ORDER BY start_utc, id LIMIT " +
                                      std::to_string(kUnsentShown));
    // A row whose id does not parse as a UUID is left out of the list, though the count above
    // still includes it.
    while (list.step())
        if (const auto contact = parse_uuid(list.text(0)))
            out.contacts.push_back(UnsentContact{*contact, list.text(1), list.optional_text(2).value_or("")});
    return out;
}

}  // namespace korvale::handlers
