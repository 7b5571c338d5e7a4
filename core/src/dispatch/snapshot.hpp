#pragma once
// The snapshot: everything the front end shows about the open logbook in
// one record, read again after every change notice and answered after
// every arm that answers nothing. It gathers every area's part, each area
// giving its own. Built first from the session's memory and the data
// folder's files, then, when the logbook has a database, from one read
// transaction of its store. Its JSON value has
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
#include "handlers/services/lookup.hpp"
#include "handlers/station/station_view.hpp"
#include "handlers/sync/devices/device_list.hpp"
#include "handlers/sync/pairing/pairing_status.hpp"
#include "json/json.hpp"
#include "logbooks/registry.hpp"
#include "model/operating.hpp"
#include "model/operating_json.hpp"
#include "model/preset.hpp"
#include "requests/arguments.hpp"
#include "session/connection_state.hpp"
#include "store/context.hpp"

namespace korvale::session {
class Session;
}  // namespace korvale::session
namespace korvale::programs {
struct Program;
}  // namespace korvale::programs

namespace korvale::dispatch {

struct LogCounts {
    std::uint64_t active = 0;
    std::uint64_t conflicts = 0;
    std::uint64_t trash = 0;
    std::uint64_t review = 0;  // open decisions of the stored service reviews
    bool operator==(const LogCounts&) const = default;
};

struct StationZones {
    std::uint8_t cq = 0;
    std::uint8_t itu = 0;
    bool operator==(const StationZones&) const = default;
};

struct Snapshot {
    requests::SyncPreferences sync_preferences{.version = 1};
    handlers::WsjtxView wsjtx;
    handlers::RigView rig;
    handlers::RotorView rotor;
    std::filesystem::path data_path;
    std::optional<crypto::Device> device;
    std::optional<store::Context> collection;
    std::optional<std::string> fingerprint;
    // Only while this copy can write: without its keys it can enroll no one.
    bool can_invite = false;
    std::optional<std::string> backup_warning;
    LogCounts counts;
    std::vector<handlers::DeviceStatus> devices;
    std::optional<std::string> lan_address;
    std::optional<std::string> p2p_address;
    std::optional<std::string> invite_address;
    std::optional<session::DiscoveryStatus> discovery;
    std::optional<std::string> relay;
    bool relay_locked = false;
    std::optional<std::string> network_error;
    std::optional<std::string> connection_diagnostic;
    std::optional<handlers::UnsentEntries> unsent;
    model::Operating operating;
    std::optional<StationZones> station_zones;
    std::vector<model::Preset> presets;
    std::map<Uuid, Uuid> preset_places;  // preset -> the device it is placed on
    // As their written text: the rules' records stay out of this header,
    // which every request arm reads.
    std::vector<json::Written<programs::Program>> programs;
    std::optional<model::Activity> active_activity;
    handlers::PairingStatus pairing;
    std::string logbook = "Osobisty";
    bool listener = false;
    std::optional<handlers::LookupAccountView> lookup;
    std::vector<handlers::LookupAccountView> lookups;
    // Present when this copy of the logbook cannot write: why, in the
    // operator's language.
    std::optional<std::string> write_blocked;
    bool operator==(const Snapshot&) const = default;
};

// "listener state unavailable" when the connection state is poisoned; the
// first failing store read fails the whole snapshot.
Snapshot handle_snapshot(session::Session& session);
Snapshot handle_snapshot(session::Session& session, const Clock& clock, const MonotonicClock& monotonic);

// The removal summary taken from the logbook's snapshot: its name, active
// contacts, the other unrevoked devices, whether one of them is confirmed to
// hold everything, and whether this device holds the collection authority.
logbooks::LogbookSummary removal_summary(const Snapshot& snapshot);

// The snapshot's JSON value; "path contains invalid UTF-8 characters" when
// the logbook folder's path is no UTF-8 text.
json::Value snapshot_to_value(const Snapshot& snapshot);

constexpr auto json_record(json::type_t<LogCounts>) {
    return json::record<LogCounts>("LogCounts", json::field("active", &LogCounts::active),
                                   json::field("conflicts", &LogCounts::conflicts),
                                   json::field("trash", &LogCounts::trash), json::field("review", &LogCounts::review));
}
constexpr auto json_record(json::type_t<StationZones>) {
    return json::record<StationZones>("StationZones", json::field("cq", &StationZones::cq),
                                      json::field("itu", &StationZones::itu));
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
        json::optional("lookup", &S::lookup), json::field("lookups", &S::lookups),
        json::optional("write_blocked", &S::write_blocked));
}

}  // namespace korvale::dispatch

KORVALE_JSON_EXTERN_VALUE(korvale::dispatch::Snapshot)
