#pragma once
// What field mode reads back from the log: the newest contacts of an outing
// or of a station, a page of a profile's contacts with a text and locator
// filter, the profile's stations on a map, the field state view and the
// context of a typed callsign. Contacts are found in table views (state 0
// only) by the activity fields the logging step writes. Nothing here writes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "json/json.hpp"
#include "model/field.hpp"
#include "model/preset.hpp"
#include "model/qso_json.hpp"
#include "store/store.hpp"

namespace korvale::field {

struct FieldContact {
    Uuid id;
    model::Qso qso;
    bool operator==(const FieldContact&) const = default;
};
constexpr auto json_record(json::type_t<FieldContact>) {
    return json::record<FieldContact>("FieldContact", json::field("id", &FieldContact::id),
                                      json::field("qso", &FieldContact::qso));
}

struct RecentContacts {
    std::uint64_t count = 0;
    std::vector<FieldContact> rows;  // at most 6, newest first
};

// Neither: 0 and nothing, without a read. An activation alone: its contacts.
// A callsign: contacts whose base callsign equals the typed one's, within the
// activation when one is given.
RecentContacts recent_field_contacts(store::Connection& connection, const std::optional<Uuid>& activation,
                                     const std::optional<std::string>& call);

struct ContactsQuery {
    Uuid profile;
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    std::string query;
    std::string grid;
    bool squares = false;  // compare the first four characters of the locator
};
struct ContactPage {
    std::uint64_t total = 0;
    std::vector<FieldContact> contacts;
};
constexpr auto json_record(json::type_t<ContactPage>) {
    return json::record<ContactPage>("ContactPage", json::field("total", &ContactPage::total),
                                     json::field("contacts", &ContactPage::contacts));
}
// "invalid contact page" (offset above 1000000, limit outside 1..100),
// "invalid contact filter" (query above 128 bytes, grid above 8).
ContactPage field_contacts(store::Connection& connection, const ContactsQuery& query);

struct MapStation {
    std::string call;
    std::string grid;
    std::uint64_t count = 0;
    json::Value row;  // the view of the station's newest contact
};
constexpr auto json_record(json::type_t<MapStation>) {
    return json::record<MapStation>("MapStation", json::field("call", &MapStation::call),
                                    json::field("grid", &MapStation::grid), json::field("count", &MapStation::count),
                                    json::field("row", &MapStation::row));
}
inline constexpr std::size_t kMapStationLimit = 4096;
struct FieldMap {
    std::uint64_t total = 0;  // unlocated and the kept stations' contacts
    std::uint64_t profile_total = 0;
    std::uint64_t unlocated = 0;
    std::vector<MapStation> stations;  // newest first, one per call and locator
    bool limited = false;              // more stations than kMapStationLimit
};
constexpr auto json_record(json::type_t<FieldMap>) {
    return json::record<FieldMap>(
        "FieldMap", json::field("total", &FieldMap::total), json::field("profile_total", &FieldMap::profile_total),
        json::field("unlocated", &FieldMap::unlocated), json::field("stations", &FieldMap::stations),
        json::field("limited", &FieldMap::limited));
}
FieldMap field_map(store::Connection& connection, const Uuid& profile);

struct FieldState {
    std::uint64_t revision = 0;  // meta views_changed
    std::vector<model::Preset> profiles;
    std::vector<model::Activation> sessions;  // open ones, newest start first, at most 128
    std::optional<model::Activation> current;
    std::optional<model::Draft> draft;
    std::vector<FieldContact> recent;
    std::uint64_t count = 0;
    json::Value progress = json::Value::array();
    std::uint64_t today = 0;  // today's contacts under the current profile
};
constexpr auto json_record(json::type_t<FieldState>) {
    return json::record<FieldState>(
        "FieldState", json::field("revision", &FieldState::revision), json::field("profiles", &FieldState::profiles),
        json::field("sessions", &FieldState::sessions), json::field("current", &FieldState::current),
        json::field("draft", &FieldState::draft), json::field("recent", &FieldState::recent),
        json::field("count", &FieldState::count), json::field("progress", &FieldState::progress),
        json::field("today", &FieldState::today));
}

// The award progress of the outing's own references, from today's contacts.
using ProgressSource = std::function<json::Value(store::Store& store, const model::Operating& operating)>;

// In one read transaction of its own.
FieldState build_field_state(store::Store& store, const Clock& clock = system_clock(),
                             const ProgressSource& progress = {});

struct CallsignContext {
    std::uint64_t count = 0;          // the whole log, by base callsign
    std::uint64_t in_activation = 0;  // the same within the current activation
    std::uint64_t b4 = 0;             // this very call on the operating band and mode group
    std::uint64_t today = 0;          // of those, today's (under the current profile)
    std::vector<FieldContact> recent;
};
constexpr auto json_record(json::type_t<CallsignContext>) {
    return json::record<CallsignContext>(
        "CallsignContext", json::field("count", &CallsignContext::count),
        json::field("in_activation", &CallsignContext::in_activation), json::field("b4", &CallsignContext::b4),
        json::field("today", &CallsignContext::today), json::field("recent", &CallsignContext::recent));
}

// "invalid callsign" beyond 32 bytes or with a byte outside A-Z, 0-9 and '/'
// after trimming and upper-casing; a blank call reads nothing.
CallsignContext field_callsign_history(store::Connection& connection, std::string_view call,
                                       const Clock& clock = system_clock());

}  // namespace korvale::field
