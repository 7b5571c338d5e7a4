#pragma once
// The snapshot: everything the front end shows about the open logbook in
// one record, read again after every change notice. Built first from the
// session's memory and the data folder's files, then, when the logbook has
// a database, from one read transaction of its store. Its JSON value has
// every member of the table below always, null for what has no value.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/monotonic.hpp"
#include "base/time.hpp"
#include "crypto/records.hpp"
#include "hamlib_client/rig_status.hpp"
#include "hamlib_client/rotor_status.hpp"
#include "hamlib_daemons/daemon_status.hpp"
#include "json/json.hpp"
#include "model/launch.hpp"
#include "model/lookup_records.hpp"
#include "model/operating.hpp"
#include "model/operating_json.hpp"
#include "model/preset.hpp"
#include "model/rig_settings.hpp"
#include "model/rotor_settings.hpp"
#include "requests/arguments.hpp"
#include "session/connection_state.hpp"
#include "store/context.hpp"
#include "store/sqlite.hpp"
#include "store/sync_state.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::session {
class Session;
}  // namespace korvale::session
namespace korvale::programs {
struct Program;
}  // namespace korvale::programs

namespace korvale::handlers {

struct WsjtxView {
    wsjtx::Preferences preferences;
    wsjtx::Status status;
    bool operator==(const WsjtxView&) const = default;
};

struct RigView {
    model::rig::Preferences preferences;
    hamlib_client::rig::Status status;
    std::vector<model::RadioLaunch> launches;
    hamlib_daemons::DaemonStatus daemon;
    bool operator==(const RigView&) const = default;
};

struct RotorView {
    model::rotor::Preferences preferences;
    hamlib_client::rotor::Status status;
    std::optional<model::Launch> launch;
    hamlib_daemons::DaemonStatus daemon;
    bool operator==(const RotorView&) const = default;
};

struct LogCounts {
    std::uint64_t active = 0;
    std::uint64_t conflicts = 0;
    std::uint64_t trash = 0;
    std::uint64_t review = 0;  // open decisions of the stored service reviews
    bool operator==(const LogCounts&) const = default;
};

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

struct StationZones {
    std::uint8_t cq = 0;
    std::uint8_t itu = 0;
    bool operator==(const StationZones&) const = default;
};

struct PairingStatus {
    std::optional<std::string> code;
    std::vector<std::string> addresses;
    std::uint8_t attempts_remaining = 5;
    std::optional<std::int64_t> open_seconds;
    std::optional<pairing::PendingPairing> pending;
    std::optional<pairing::PairingAsking> asking;
    std::optional<std::string> failed;
    bool operator==(const PairingStatus&) const = default;
};

// A callbook account as replies show it: never its secret.
struct LookupAccountView {
    model::Provider provider = model::Provider::qrz;
    std::string username;
    bool operator==(const LookupAccountView&) const = default;
};

struct Snapshot {
    requests::SyncPreferences sync_preferences{.version = 1};
    WsjtxView wsjtx;
    RigView rig;
    RotorView rotor;
    std::filesystem::path data_path;
    std::optional<crypto::Device> device;
    std::optional<store::Context> collection;
    std::optional<std::string> fingerprint;
    bool can_invite = false;
    std::optional<std::string> backup_warning;
    LogCounts counts;
    std::vector<DeviceStatus> devices;
    std::optional<std::string> lan_address;
    std::optional<std::string> p2p_address;
    std::optional<std::string> invite_address;
    std::optional<session::DiscoveryStatus> discovery;
    std::optional<std::string> relay;
    bool relay_locked = false;
    std::optional<std::string> network_error;
    std::optional<std::string> connection_diagnostic;
    std::optional<UnsentEntries> unsent;
    model::Operating operating;
    std::optional<StationZones> station_zones;
    std::vector<model::Preset> presets;
    std::map<Uuid, Uuid> preset_places;  // preset -> the device it is placed on
    // As their written text: the rules' records stay out of this header,
    // which every request arm reads.
    std::vector<json::Written<programs::Program>> programs;
    std::optional<model::Activity> active_activity;
    PairingStatus pairing;
    std::string logbook = "Osobisty";
    bool listener = false;
    std::optional<LookupAccountView> lookup;
    std::vector<LookupAccountView> lookups;
    bool operator==(const Snapshot&) const = default;
};

// The warning of backup.json in the data folder, in the message language,
// or none: the first logbook (id order) whose last backup failed and whose
// folder was there, else the first whose last backup is a week old or
// older. A file that is missing or does not read gives none.
std::optional<std::string> backup_warning(const std::filesystem::path& data_folder, const UtcTime& now);

// The pairing part of the connection state at a monotonic instant.
PairingStatus pairing_status(const session::ConnectionState& state, std::int64_t now_ns);

// The sum over the local frontiers of how far each runs past the
// confirmed vector's sequence for the same device (0 when absent, never
// negative).
std::uint64_t pending_count(const std::map<Uuid, store::Frontier>& local, const store::KnowledgeVector& confirmed);

// The contacts whose changes by `device` run past what any other device
// confirmed having of that device's chain.
UnsentEntries unsent_entries(store::Connection& connection, const Uuid& device);

// "listener state unavailable" when the connection state is poisoned; the
// first failing store read fails the whole snapshot.
Snapshot handle_snapshot(session::Session& session);
Snapshot handle_snapshot(session::Session& session, const Clock& clock, const MonotonicClock& monotonic);

// The snapshot's JSON value; "path contains invalid UTF-8 characters" when
// the logbook folder's path is no UTF-8 text.
json::Value snapshot_to_value(const Snapshot& snapshot);

constexpr auto json_record(json::type_t<WsjtxView>) {
    return json::record<WsjtxView>("WsjtxView", json::field("preferences", &WsjtxView::preferences),
                                   json::field("status", &WsjtxView::status));
}
constexpr auto json_record(json::type_t<RigView>) {
    return json::record<RigView>("RigView", json::field("preferences", &RigView::preferences),
                                 json::field("status", &RigView::status), json::field("launches", &RigView::launches),
                                 json::field("daemon", &RigView::daemon));
}
constexpr auto json_record(json::type_t<RotorView>) {
    return json::record<RotorView>(
        "RotorView", json::field("preferences", &RotorView::preferences), json::field("status", &RotorView::status),
        json::optional("launch", &RotorView::launch), json::field("daemon", &RotorView::daemon));
}
constexpr auto json_record(json::type_t<LogCounts>) {
    return json::record<LogCounts>("LogCounts", json::field("active", &LogCounts::active),
                                   json::field("conflicts", &LogCounts::conflicts),
                                   json::field("trash", &LogCounts::trash), json::field("review", &LogCounts::review));
}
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
constexpr auto json_record(json::type_t<StationZones>) {
    return json::record<StationZones>("StationZones", json::field("cq", &StationZones::cq),
                                      json::field("itu", &StationZones::itu));
}
constexpr auto json_record(json::type_t<PairingStatus>) {
    return json::record<PairingStatus>("PairingStatus", json::optional("code", &PairingStatus::code),
                                       json::field("addresses", &PairingStatus::addresses),
                                       json::field("attempts_remaining", &PairingStatus::attempts_remaining),
                                       json::optional("open_seconds", &PairingStatus::open_seconds),
                                       json::optional("pending", &PairingStatus::pending),
                                       json::optional("asking", &PairingStatus::asking),
                                       json::optional("failed", &PairingStatus::failed));
}
constexpr auto json_record(json::type_t<LookupAccountView>) {
    return json::record<LookupAccountView>("LookupAccountView", json::field("provider", &LookupAccountView::provider),
                                           json::field("username", &LookupAccountView::username));
}

// The folder's path as its UTF-8 text.
struct DataPathCodec {
    using Wire = std::string;
    static std::expected<std::filesystem::path, std::string> decode(std::string&& s) {
        return std::filesystem::path(s);
    }
    static std::string encode(const std::filesystem::path& path);
};

constexpr auto json_record(json::type_t<Snapshot>) {
    using S = Snapshot;
    return json::record<S>(
        "Snapshot", json::field("sync_preferences", &S::sync_preferences), json::field("wsjtx", &S::wsjtx),
        json::field("rig", &S::rig), json::field("rotor", &S::rotor),
        json::field("data_path", &S::data_path).with<DataPathCodec>(), json::optional("device", &S::device),
        json::optional("collection", &S::collection), json::optional("fingerprint", &S::fingerprint),
        json::field("can_invite", &S::can_invite), json::optional("backup_warning", &S::backup_warning),
        json::field("counts", &S::counts), json::field("devices", &S::devices),
        json::optional("lan_address", &S::lan_address), json::optional("p2p_address", &S::p2p_address),
        json::optional("invite_address", &S::invite_address), json::optional("discovery", &S::discovery),
        json::optional("relay", &S::relay), json::field("relay_locked", &S::relay_locked),
        json::optional("network_error", &S::network_error),
        json::optional("connection_diagnostic", &S::connection_diagnostic), json::optional("unsent", &S::unsent),
        json::field("operating", &S::operating), json::optional("station_zones", &S::station_zones),
        json::field("presets", &S::presets), json::field("preset_places", &S::preset_places),
        json::field("programs", &S::programs), json::optional("active_activity", &S::active_activity),
        json::field("pairing", &S::pairing), json::field("logbook", &S::logbook), json::field("listener", &S::listener),
        json::optional("lookup", &S::lookup), json::field("lookups", &S::lookups));
}

}  // namespace korvale::handlers

KORVALE_JSON_EXTERN_VALUE(korvale::handlers::Snapshot)
