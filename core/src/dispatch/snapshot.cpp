/*
 * Gathers the state of a logbook session into one Snapshot and converts it to JSON. The work has
 * two phases: from_memory copies the connection state under its lock, then from_store fills in the
 * rest from the database within one read transaction. The sync outcomes are the link between them,
 * copied out in the first phase and matched to devices in the second. Without a database file the
 * second phase is skipped, and the caller gets the connection fields and the data path alone.
 * removal_summary works later on a finished snapshot and opens nothing.
 */
#include "dispatch/snapshot.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "contact_cache/contact_cache.hpp"
#include "crypto/keys.hpp"
#include "cty/callsign_country.hpp"
#include "handlers/logbook_state.hpp"
#include "handlers/logbooks/backup_warning.hpp"
#include "handlers/services/reviews.hpp"
#include "handlers/sync/devices/devices.hpp"
#include "logbooks/events.hpp"
#include "logbooks/store.hpp"
#include "programs/program.hpp"
#include "projection/feed.hpp"
#include "session/session.hpp"
#include "session_network/discovery.hpp"
#include "store/bundle.hpp"
#include "store/meta_keys.hpp"
#include "store/page_cache.hpp"
#include "store/presets.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace korvale::dispatch {

namespace fs = std::filesystem;
namespace meta_key = store::meta_key;

namespace {

// Phase one: the session's memory and the data folder, under the
// connection-state lock.
Snapshot from_memory(session::Session& session, const Clock& clock, const MonotonicClock& monotonic,
                     std::map<Uuid, session::PeerSyncStatus>& outcomes) {
    Snapshot out;
    out.data_path = session.folder();
    const fs::path data_folder = session.data_folder();
    try {
        session.connection_state().with([&](const session::ConnectionState& state) {
            out.backup_warning = handlers::backup_warning(data_folder, clock.now());
            out.lan_address = state.lan_address;
            out.p2p_address = state.p2p_address;
            // The peer-to-peer address is the first choice for invitations; the LAN address below
            // is used when there is none.
            out.invite_address = state.p2p_address;
            out.relay_locked = handlers::endpoint_in_use(state);
            out.discovery = state.discovery;
            out.pairing = handlers::pairing_status(state, monotonic.now_ns());
            out.network_error = state.network_error;
            out.connection_diagnostic = state.connection_diagnostic;
            // Copied so that the device list can use the outcomes after the lock is released,
            // without holding it during the database reads.
            outcomes = state.sync_outcomes;
        });
    } catch (const Error&) {
        // Replaces any Error raised under the lock, including one from the backup warning, so the
        // original text does not reach the caller.
        throw Error("listener state unavailable");
    }
    // Without a route the invitation offers the LAN listener as devices on
    // the way to the discovery target dial it.
    if (!out.invite_address && out.lan_address)
        out.invite_address = session_network::lan_pairing_address(session, *out.lan_address);
    return out;
}

std::optional<StationZones> zones_of(std::string_view station_callsign) {
    const std::string_view call = text::trim(station_callsign);
    if (call.empty()) return std::nullopt;
    // A blank callsign or one with no known entity gives no zones at all, rather than zones of
    // zero.
    const auto entity = cty::cty_entity_for_call(call);
    if (!entity) return std::nullopt;
    return StationZones{entity->cq_zone, entity->itu_zone};
}

// Counted in the session's cache when it holds the log.
std::array<std::int64_t, 3> view_states(session::Session& session, store::Store& store) {
    // A null cache means the counts are taken through the store connection instead, which has to
    // yield the three numbers in the same order.
    if (const auto cache = refreshed_contacts(session.slot<contact_cache::ContactCacheSlot>(), store))
        return view_state_counts(*cache);
    const store::SmallPageCache small(store.connection);
    return projection::view_state_counts(store.connection);
}

LogCounts log_counts(session::Session& session, store::Store& store) {
    store::Connection& c = store.connection;
    const auto states = view_states(session, store);
    // The last two states change places: counts of 5, 1 and 3 fill the first three fields as 5, 3
    // and 1, followed by the open review decisions.
    return {static_cast<std::uint64_t>(states[0]), static_cast<std::uint64_t>(states[2]),
            static_cast<std::uint64_t>(states[1]), handlers::open_review_decisions(c)};
}

// Phase two: one read transaction of the store.
void from_store(Snapshot& out, session::Session& session, const std::map<Uuid, session::PeerSyncStatus>& outcomes) {
    store::Store store = open_joined_store(session);
    try {
        // Runs before the read transaction, so a preset it activates is visible to the reads
        // below.
        store::refresh_active_preset(store);
    } catch (const Error&) {
        // activating the sole preset is a convenience; the snapshot goes on
    }
    // Before the read transaction: the checks keep what they find for the
    // session's writers, which begin their own.
    out.write_blocked = logbooks::write_blocked_reason(store);
    store::Connection& c = store.connection;
    // Holds the reads below to one state of the database, so counts, devices and settings agree
    // even if another connection writes meanwhile.
    store::Transaction txn(c, store::Transaction::Kind::deferred);

    const crypto::PublicIdentity identity = store::load_identity(c);
    // Needs both: a device with authority still cannot invite while writing is blocked.
    out.can_invite = identity.has_authority && !out.write_blocked;
    // Without a context the collection stays unset, and the programs further down are then not
    // loaded.
    if (store::has_context(c)) {
        out.collection = store::load_context(c);
        out.fingerprint = crypto::key_fingerprint(out.collection->authority);
    }
    out.relay = store::load_meta<std::string>(c, meta_key::relay);
    out.operating = store::load_operating(c);
    out.station_zones = zones_of(out.operating.station_callsign);
    out.sync_preferences = handlers::effective_sync_preferences(c);

    handlers::StationView station = handlers::station_view(session, c);
    out.wsjtx = std::move(station.wsjtx);
    out.rig = std::move(station.rig);
    out.rotor = std::move(station.rotor);

    out.presets = store::list_presets(c);
    out.preset_places = store::preset_places(c);
    if (out.collection)
        for (const programs::Program& p : programs::load_logbook_programs(store))
            // The signed envelope goes along: the page takes counted fields,
            // contests, references and export recipes from signed programs
            // only, and hands the envelope to the export.
            out.programs.emplace_back(p);
    out.active_activity = store::load_meta<model::Activity>(c, meta_key::active_activity);
    out.logbook = store::logbook_display_name(c);
    out.listener = store::is_listener_logbook(c);
    out.lookups = handlers::lookup_account_views(store);
    // The single lookup repeats the first of the list and stays unset when the list is empty.
    if (!out.lookups.empty()) out.lookup = out.lookups.front();

    const auto names = store::device_names(c);
    out.device = identity.device;
    // A name in the store's device names wins over the one in the identity, which stays when there
    // is no entry.
    if (const auto name = names.find(identity.device.id); name != names.end()) out.device->name = name->second;
    out.counts = log_counts(session, store);
    out.devices = handlers::device_list(store, names, outcomes);
    // True when this device itself is marked revoked; other revoked devices do not count.
    const bool revoked = std::any_of(out.devices.begin(), out.devices.end(), [&](const handlers::DeviceStatus& d) {
        return d.revoked && d.device.id == identity.device.id;
    });
    // Looked up for a revoked device alone; otherwise the field keeps its default.
    if (revoked) out.unsent = handlers::unsent_entries(c, identity.device.id);
    txn.commit();
}

}  // namespace

Snapshot handle_snapshot(session::Session& session) {
    // The other overload takes its clocks as arguments, so a caller can fix the time for the
    // backup warning and the pairing status.
    return handle_snapshot(session, system_clock(), session.monotonic_clock());
}

Snapshot handle_snapshot(session::Session& session, const Clock& clock, const MonotonicClock& monotonic) {
    std::map<Uuid, session::PeerSyncStatus> outcomes;
    Snapshot out = from_memory(session, clock, monotonic, outcomes);
    std::error_code ec;
    const bool has_database = fs::exists(session.folder() / logbooks::kDatabaseFile, ec);
    // The error code form of exists does not throw. A folder that cannot be checked is treated
    // like one without a database: the answer is the in-memory part, not a failure.
    if (ec || !has_database) return out;
    from_store(out, session, outcomes);
    return out;
}

logbooks::LogbookSummary removal_summary(const Snapshot& snapshot) {
    // Starts with no other devices and nothing held elsewhere; the loop below raises both.
    logbooks::LogbookSummary summary{snapshot.logbook, snapshot.counts.active, 0, false, snapshot.can_invite};
    for (const auto& entry : snapshot.devices) {
        // Skips revoked devices and this one. If the snapshot has no device of its own, the
        // revoked ones alone are left out.
        if (entry.revoked || (snapshot.device && entry.device.id == snapshot.device->id)) continue;
        ++summary.devices;
        // One confirmed device with nothing pending is enough. With this device, a revoked one, a
        // confirmed one with 0 pending and another with 3 pending, devices is 2 and elsewhere is
        // true.
        if (entry.sync && entry.sync->confirmed_at && entry.sync->pending == 0) summary.elsewhere = true;
    }
    return summary;
}

std::string DataPathCodec::encode(const fs::path& path) {
    std::string text = path.string();
    // A path may hold bytes that are not UTF-8, which JSON text cannot carry, so such a path
    // throws instead of being altered into one that names a different folder.
    if (!text::is_valid_utf8(text)) throw Error("path contains invalid UTF-8 characters");
    return text;
}

json::Value snapshot_to_value(const Snapshot& snapshot) { return json::to_value(snapshot); }

}  // namespace korvale::dispatch

KORVALE_JSON_INSTANTIATE_VALUE(korvale::dispatch::Snapshot)
