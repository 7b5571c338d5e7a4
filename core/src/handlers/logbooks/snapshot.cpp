/*
 * Collects what the page shows of a logbook into one Snapshot, in two phases. The first copies the
 * connection state under its lock and adds the backup warning; the second runs after that lock is
 * released, and only when the database file exists, and reads the store in one transaction. The
 * sync outcomes copied in the first phase are handed to the second, where they are merged with the
 * stored peer rows into the device list. Workers' statuses come from the session's slots during
 * the second phase, each copied under its own guard.
 */
#include "handlers/logbooks/snapshot.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>

#include "base/messages.hpp"
#include "base/text.hpp"
#include "contact_cache/contact_cache.hpp"
#include "crypto/keys.hpp"
#include "cty/callsign_country.hpp"
#include "handlers/logbook_state.hpp"
#include "handlers/services/reviews.hpp"
#include "handlers/station_status.hpp"
#include "handlers/sync/devices/devices.hpp"
#include "handlers/sync/devices/invitation.hpp"
#include "logbooks/lookup_accounts.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/routes.hpp"
#include "logbooks/store.hpp"
#include "programs/program.hpp"
#include "projection/chain_heads.hpp"
#include "projection/feed.hpp"
#include "session/session.hpp"
#include "session_network/discovery.hpp"
#include "store/bundle.hpp"
#include "store/meta_keys.hpp"
#include "store/page_cache.hpp"
#include "store/presets.hpp"
#include "store/radio_connections.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace korvale::handlers {

namespace fs = std::filesystem;
namespace meta_key = store::meta_key;

namespace {

constexpr Message kBackupFailed{"Kopia zapasowa dziennika {} się nie udała.", "The backup of the logbook {} failed."};
constexpr Message kBackupStale{"Dziennik {} nie ma kopii zapasowej od tygodnia.",
                               "The logbook {} has had no backup for a week."};

constexpr std::int64_t kWeekSeconds = 604'800;
// The same number as the default of PairingStatus::attempts_remaining in the header; the two have
// to change together.
constexpr std::uint32_t kPairingAttempts = 5;

// One logbook's entry of backup.json; only what the warning reads matters
// here, the other members are read so that the file's form is checked.
struct BackupRecord {
    std::string name;
    std::optional<std::int64_t> at;
    std::uint64_t contacts = 0;
    std::optional<std::string> file;
    std::string state;
    std::optional<std::string> error;
    bool missing = false;
};

struct BackupSettings {
    std::optional<std::string> folder;
    std::map<Uuid, BackupRecord> logbooks;
};

constexpr auto json_record(json::type_t<BackupRecord>) {
    using R = BackupRecord;
    return json::record<R>("Record", json::defaulted("name", &R::name), json::defaulted("at", &R::at),
                           json::defaulted("contacts", &R::contacts), json::defaulted("file", &R::file),
                           json::defaulted("state", &R::state), json::defaulted("error", &R::error),
                           json::defaulted("missing", &R::missing))
        .skipping_unknown();
}
constexpr auto json_record(json::type_t<BackupSettings>) {
    return json::record<BackupSettings>("Settings", json::defaulted("folder", &BackupSettings::folder),
                                        json::defaulted("logbooks", &BackupSettings::logbooks))
        .skipping_unknown();
}

// A file that does not open and one that does not parse look the same to the caller: no settings,
// and so no warning.
std::optional<BackupSettings> read_backup_settings(const fs::path& data_folder) {
    std::ifstream in(data_folder / "backup.json", std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    try {
        return json::from_text<BackupSettings>(text);
    } catch (const Error&) {
        return std::nullopt;
    }
}

template <class T>
T copy_status(Guarded<T>& slot) {
    try {
        // The lambda returns a copy, so the guard is held only for the copying and the caller
        // works on its own value.
        return slot.with([](const T& status) { return status; });
    } catch (const Error&) {
        return T{};  // a poisoned status shows as the worker's empty status
    }
}

// Phase one: the session's memory and the data folder, under the
// connection-state lock.
Snapshot from_memory(session::Session& session, const Clock& clock, const MonotonicClock& monotonic,
                     std::map<Uuid, session::PeerSyncStatus>& outcomes) {
    Snapshot out;
    out.data_path = session.folder();
    const fs::path data_folder = session.data_folder();
    try {
        // One hold of the lock covers all these copies, so the addresses, the pairing status and
        // the sync outcomes belong to the same moment. An Error thrown anywhere inside, not only
        // by the lock, comes out under the single text below.
        session.connection_state().with([&](const session::ConnectionState& state) {
            out.backup_warning = backup_warning(data_folder, clock.now());
            out.lan_address = state.lan_address;
            out.p2p_address = state.p2p_address;
            // The p2p address is the first choice for an invitation; the LAN address is considered
            // after the lock, when this is empty.
            out.invite_address = state.p2p_address;
            out.relay_locked = endpoint_in_use(state);
            out.discovery = state.discovery;
            out.pairing = pairing_status(state, monotonic.now_ns());
            out.network_error = state.network_error;
            out.connection_diagnostic = state.connection_diagnostic;
            // Copied out because the device list is built later, when the lock is no longer held.
            outcomes = state.sync_outcomes;
        });
    } catch (const Error&) {
        throw Error("listener state unavailable");
    }
    // Without a route the invitation offers the LAN listener as devices on
    // the way to the discovery target dial it.
    if (!out.invite_address && out.lan_address)
        out.invite_address = session_network::lan_pairing_address(session, *out.lan_address);
    return out;
}

// A blank callsign, or one that no entity matches, gives no value rather than zones of 0, so the
// page can tell unknown from known.
std::optional<StationZones> zones_of(std::string_view station_callsign) {
    const std::string_view call = text::trim(station_callsign);
    if (call.empty()) return std::nullopt;
    const auto entity = cty::cty_entity_for_call(call);
    if (!entity) return std::nullopt;
    return StationZones{entity->cq_zone, entity->itu_zone};
}

template <class T>
std::vector<T> table_records(store::Connection& c, store::Table table) {
    return store::load_table_json(c, table, [](std::string_view t) { return json::from_text<T>(t); });
}

// The grants decide who is listed: a device with only a peer or sync row does not appear, and a
// revoked device stays in the list with its mark. Names, addresses, routes and sync state are then
// looked up by device id.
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

    std::set<Uuid> revoked;
    for (const auto& r : revocations) revoked.insert(r.body.device);
    std::vector<DeviceStatus> out;
    out.reserve(grants.size());
    for (const auto& grant : grants) {
        DeviceStatus entry;
        entry.device = grant.body.device;
        const Uuid& id = entry.device.id;
        // A name from the names map replaces the one in the signed grant, which stays as the
        // fallback.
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
        // The outcome in memory is taken first, and the stored row then overwrites its
        // confirmed_at and pending, so both are counted against the frontiers read in this
        // transaction. Without an outcome the row alone makes the status, with fixed values in the
        // first three members. With neither, sync stays empty.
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

// Counted in the session's cache when it holds the log.
std::array<std::int64_t, 3> view_states(session::Session& session, store::Store& store) {
    if (const auto cache = refreshed_contacts(session.slot<contact_cache::ContactCacheSlot>(), store))
        return view_state_counts(*cache);
    // A named object, so that it lives until the count in the return statement is done; a
    // temporary would be gone before the query ran.
    const store::SmallPageCache small(store.connection);
    return projection::view_state_counts(store.connection);
}

LogCounts log_counts(session::Session& session, store::Store& store) {
    store::Connection& c = store.connection;
    const auto states = view_states(session, store);
    // The states arrive as active, trash, conflicts, while LogCounts holds active, conflicts,
    // trash, hence the crossed indexes. States of {120, 3, 2} become 120 active, 2 conflicts and 3
    // in the trash.
    LogCounts counts{static_cast<std::uint64_t>(states[0]), static_cast<std::uint64_t>(states[2]),
                     static_cast<std::uint64_t>(states[1]), 0};
    for (std::string_view service : kReviewServices) {
        try {
            if (auto summary = read_review_summary(c, service)) counts.review += summary->count;
        } catch (const Error&) {
            // an unreadable report adds nothing
        }
    }
    return counts;
}

// Phase two: one read transaction of the store.
void from_store(Snapshot& out, session::Session& session, const std::map<Uuid, session::PeerSyncStatus>& outcomes) {
    store::Store store = open_joined_store(session);
    try {
        // Called before the transaction begins, which leaves the transaction to the reads of the
        // snapshot.
        store::refresh_active_preset(store);
    } catch (const Error&) {
        // activating the sole preset is a convenience; the snapshot goes on
    }
    store::Connection& c = store.connection;
    // In SQLite a deferred transaction takes its view of the database at the first read and keeps
    // it until the end. Counts, devices and names therefore agree even when another connection
    // writes in between.
    store::Transaction txn(c, store::Transaction::Kind::deferred);

    const crypto::PublicIdentity identity = store::load_identity(c);
    out.can_invite = identity.has_authority;
    // A device waiting to be paired in has a database without a context, so its presence is tested
    // before loading. Without it the collection and fingerprint stay empty, and no programs are
    // loaded further down.
    if (store::query_row(c, "SELECT EXISTS(SELECT 1 FROM meta WHERE id='context')", {}, [](const store::Statement& s) {
            return s.integer(0) != 0;
        }).value_or(false)) {
        out.collection = store::load_context(c);
        out.fingerprint = crypto::key_fingerprint(out.collection->authority);
    }
    out.relay = store::load_meta<std::string>(c, meta_key::relay);
    out.operating = store::load_operating(c);
    out.station_zones = zones_of(out.operating.station_callsign);
    out.sync_preferences = effective_sync_preferences(c);

    // Preferences that were never stored show as the defaults, not as a missing member.
    out.wsjtx.preferences = store::load_meta<wsjtx::Preferences>(c, meta_key::wsjtx).value_or(wsjtx::Preferences{});
    out.wsjtx.status = copy_status(session.slot<StationStatus>().wsjtx);
    const model::Hardware hardware = store::radio_connections(c);
    out.rig.preferences = hardware.rig;
    out.rig.status = copy_status(session.slot<StationStatus>().rig);
    out.rig.launches = hardware.rig_launch;
    out.rig.daemon = copy_status(session.slot<StationStatus>().rig_daemon);
    out.rotor.preferences = hardware.rotor;
    out.rotor.status = copy_status(session.slot<StationStatus>().rotor);
    out.rotor.launch = hardware.rotor_launch;
    out.rotor.daemon = copy_status(session.slot<StationStatus>().rotor_daemon);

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
    for (const auto& account : logbooks::load_lookup_accounts(store))
        out.lookups.push_back(LookupAccountView{account.provider, account.username});
    // The single lookup is the first of the list and is empty exactly when the list is.
    if (!out.lookups.empty()) out.lookup = out.lookups.front();

    const auto names = store::device_names(c);
    out.device = identity.device;
    if (const auto name = names.find(identity.device.id); name != names.end()) out.device->name = name->second;
    out.counts = log_counts(session, store);
    out.devices = device_list(store, names, outcomes);
    // This device's own revocation is read from the list just built. Only then are the unsent
    // entries worked out; otherwise the member stays without a value, which differs from a count
    // of 0.
    const bool revoked = std::any_of(out.devices.begin(), out.devices.end(), [&](const DeviceStatus& d) {
        return d.revoked && d.device.id == identity.device.id;
    });
    if (revoked) out.unsent = unsent_entries(c, identity.device.id);
    txn.commit();
}

}  // namespace

// Two passes, so that a failure wins over age whatever the id order: if the first logbook's backup
// is eight days old and the second's failed, the second is named. A failed record marked missing
// is passed over in the first pass but can still count as old in the second.
std::optional<std::string> backup_warning(const fs::path& data_folder, const UtcTime& now) {
    const auto settings = read_backup_settings(data_folder);
    if (!settings) return std::nullopt;
    for (const auto& [id, record] : settings->logbooks)
        if (record.error && !record.missing) return format(kBackupFailed, record.name);
    for (const auto& [id, record] : settings->logbooks)
        if (record.at && now.seconds - *record.at >= kWeekSeconds) return format(kBackupStale, record.name);
    return std::nullopt;
}

PairingStatus pairing_status(const session::ConnectionState& state, std::int64_t now_ns) {
    PairingStatus out;
    // The deadline itself is already outside the window. Once closed, the code, the addresses and
    // the seconds are all left out, while the attempts and the pending, asking and failed states
    // are still reported.
    const bool open = state.pairing_deadline_ns && now_ns < *state.pairing_deadline_ns;
    if (open) {
        out.code = state.pairing_code;
        if (state.p2p_address) out.addresses.push_back(*state.p2p_address);
        // Whole seconds, rounded down: with 1.9 seconds left this is 1, and with 0.5 left it is 0
        // while the code is still valid. Only a missing value means closed.
        out.open_seconds = (*state.pairing_deadline_ns - now_ns) / 1'000'000'000;
    }
    // The test keeps the result from going below zero: two failures leave 3 attempts and seven
    // leave 0, where a bare 5 - 7 narrowed to eight bits would show 254.
    out.attempts_remaining = static_cast<std::uint8_t>(
        state.failed_pairing_attempts >= kPairingAttempts ? 0 : kPairingAttempts - state.failed_pairing_attempts);
    out.pending = state.pending_pairing;
    out.asking = state.asking;
    out.failed = state.pairing_failure;
    return out;
}

std::uint64_t pending_count(const std::map<Uuid, store::Frontier>& local, const store::KnowledgeVector& confirmed) {
    std::uint64_t sum = 0;
    for (const auto& [device, frontier] : local) {
        const auto seen = confirmed.devices.find(device);
        const std::uint64_t known = seen == confirmed.devices.end() ? 0 : seen->second.sequence;
        // Compared before subtracting, because a peer may have confirmed more than the local
        // frontier holds and an unsigned difference would wrap. With local sequences A 10, B 4, C
        // 5 and confirmed A 7, B 6, the sum is 3 + 0 + 5 = 8.
        if (frontier.sequence > known) sum += frontier.sequence - known;
    }
    return sum;
}

UnsentEntries unsent_entries(store::Connection& connection, const Uuid& device) {
    std::uint64_t reached = 0;
    for (const store::PeerSync& row :
         store::load_table_json(connection, store::Table::peer_sync, store::read_peer_sync_str)) {
        // This device's own row proves nothing about what others hold, so it is skipped. Of the
        // others the highest sequence counts, since one holder is enough: with 12 and 15
        // confirmed, the unsent changes start at 16. When no one confirmed anything it stays 0.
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
    // Both queries share the same text and the same bound values, so the count and the list speak
    // of the same set. The id text is declared outside the lambda and outlives both statements.
    const auto statement = [&](std::string_view tail) {
        store::Statement s(connection, std::string(kUnsent) + std::string(tail));
        s.bind(1, std::string_view(id));
        s.bind(2, static_cast<std::int64_t>(reached));
        return s;
    };
    UnsentEntries out;
    store::Statement count = statement("SELECT COUNT(*) FROM unsent");
    if (count.step()) out.count = count.count(0);
    // Only the list is cut: 120 unsent contacts give a count of 120 and 50 entries. The id breaks
    // ties between equal start times, so the order is the same on each read.
    store::Statement list = statement("SELECT id, call, start_utc FROM unsent ORDER BY start_utc, id LIMIT " +
                                      std::to_string(kUnsentShown));
    while (list.step())
        if (const auto contact = parse_uuid(list.text(0)))
            out.contacts.push_back(UnsentContact{*contact, list.text(1), list.optional_text(2).value_or("")});
    return out;
}

Snapshot handle_snapshot(session::Session& session) {
    // Real clocks for ordinary use; the overload below takes its time from the caller, which
    // decides both the backup's age and the pairing window.
    return handle_snapshot(session, system_clock(), session.monotonic_clock());
}

Snapshot handle_snapshot(session::Session& session, const Clock& clock, const MonotonicClock& monotonic) {
    std::map<Uuid, session::PeerSyncStatus> outcomes;
    Snapshot out = from_memory(session, clock, monotonic, outcomes);
    std::error_code ec;
    const bool has_database = fs::exists(session.folder() / logbooks::kDatabaseFile, ec);
    // No database, or a failed probe, ends here with the first phase alone: the members filled
    // from the store keep the defaults of Snapshot, such as zero counts and no devices.
    if (ec || !has_database) return out;
    from_store(out, session, outcomes);
    return out;
}

std::string DataPathCodec::encode(const fs::path& path) {
    std::string text = path.string();
    // JSON text has to be UTF-8, while a path on some platforms can hold any bytes, so such a path
    // fails the conversion instead of giving broken output.
    if (!text::is_valid_utf8(text)) throw Error("path contains invalid UTF-8 characters");
    return text;
}

json::Value snapshot_to_value(const Snapshot& snapshot) { return json::to_value(snapshot); }

}  // namespace korvale::handlers

// The counterpart of the KORVALE_JSON_EXTERN_VALUE line that ends the header; it belongs in this
// one source file.
KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::Snapshot)
