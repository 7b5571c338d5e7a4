#pragma once
// What waits for LoTW and how the front end is offered to send it: the
// waiting contacts per station callsign, the location proposed for each
// callsign, and the TQSL program that would be used.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "lotw/locations.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "store/store.hpp"

namespace korvale::lotw {

// A contact to upload, with the heads it is later marked against and its
// current record with its confirmations in its fields.
struct WaitingContact {
    Uuid id;
    std::vector<std::string> heads;
    model::Qso qso;
};
// By station callsign (trimmed, ASCII upper case), in byte order; each list
// in the views' id order.
using WaitingContacts = std::map<std::string, std::vector<WaitingContact>>;

// The field a contact's upload sets to Y.
inline constexpr std::string_view kLotwSentField = "LOTW_QSL_SENT";

// Live contacts (within ids when given) whose LOTW_QSL_SENT, trimmed, is
// not Y or y.
WaitingContacts lotw_waiting_contacts(store::Store& store, const std::optional<model::UuidSet>& ids);
// As above, among these views (the contact cache's, in any order) instead
// of every view read from the store.
WaitingContacts lotw_waiting_contacts(std::span<const model::SharedView> views,
                                      const std::optional<model::UuidSet>& ids);

// How many of those contacts each station callsign has, among these views
// (the views as the contact cache holds them, confirmations in their fields).
std::map<std::string, std::uint64_t> lotw_waiting_counts(std::span<const model::SharedView> views,
                                                         const std::optional<model::UuidSet>& ids);

struct WaitingCall {
    std::string call;
    std::uint64_t waiting = 0;
    std::optional<std::string> location;  // null when none can be proposed
    bool operator==(const WaitingCall&) const = default;
};
constexpr auto json_record(json::type_t<WaitingCall>) {
    return json::record<WaitingCall>("WaitingCall", json::field("call", &WaitingCall::call),
                                     json::field("waiting", &WaitingCall::waiting),
                                     json::optional("location", &WaitingCall::location));
}

struct LotwSendingView {
    std::optional<std::string> tqsl;  // the program found, or null
    std::string chosen;               // the saved path as stored
    std::vector<StationLocation> locations;
    std::vector<WaitingCall> calls;
    bool operator==(const LotwSendingView&) const = default;
};
constexpr auto json_record(json::type_t<LotwSendingView>) {
    using R = LotwSendingView;
    return json::record<R>("LotwSendingView", json::optional("tqsl", &R::tqsl), json::field("chosen", &R::chosen),
                           json::field("locations", &R::locations), json::field("calls", &R::calls));
}

// The row of one callsign: the remembered location while TQSL still has a
// location of that exact name, else the one location whose call is this
// callsign (exact bytes), else none.
WaitingCall lotw_waiting_row(const std::string& call, std::uint64_t waiting,
                             const std::map<std::string, std::string>& remembered,
                             const std::vector<StationLocation>& stations);

// The request lotw_sending over the logbook's current views. Fails only
// when the settings cannot be read; a missing program or station file shows
// as null and an empty list.
LotwSendingView lotw_sending(store::Store& store, std::span<const model::SharedView> views,
                             const std::optional<model::UuidSet>& ids);

}  // namespace korvale::lotw
