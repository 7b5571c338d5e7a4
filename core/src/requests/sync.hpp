/*
 * Defines the sync requests in the form used for the station area: a value struct with static
 * facts, a json_record overload where there are members, and an AreaList specialization that
 * collects the types. Here many kinds carry FieldDevice::may_send, so the facts line matters as
 * much as the members when a kind is added or copied. Pairing is spread over several independent
 * requests, and nothing in these types ties one to another or enforces their order. Addresses,
 * codes and tickets are plain strings, so their form is not checked at this level.
 */
#pragma once
// Devices and their syncing: the network, listeners, discovery, relays,
// invitations, pairing, joining and the device list.
// The request forms of this area; requests/request.hpp gathers the areas
// and numbers the kinds.
#include <cstdint>
#include <optional>
#include <string>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/arguments.hpp"
#include "requests/kind_facts.hpp"

namespace korvale::requests {

// SyncPreferences comes from requests/arguments.hpp, not from a model header as the station
// settings do.
struct SetSyncPreferences {
    static constexpr KindFacts facts{"set_sync_preferences", Area::sync, Changes::logbook, FieldDevice::may_send};
    SyncPreferences preferences;
    bool operator==(const SetSyncPreferences&) const = default;
};
constexpr auto json_record(json::type_t<SetSyncPreferences>) {
    return json::struct_variant<SetSyncPreferences>("Request::SetSyncPreferences",
                                                    json::field("preferences", &SetSyncPreferences::preferences));
}

// Has no members, so the request names no target; Remember is the one that pairs a device with an
// address.
struct Connect {
    static constexpr KindFacts facts{"connect", Area::sync, Changes::logbook};
    bool operator==(const Connect&) const = default;
};

// Both switches are plain bools declared with json::field, so the request states the two together.
// A change to lan alone still has to carry the current value of internet, or the false initialiser
// goes out in its place.
struct Network {
    static constexpr KindFacts facts{"network", Area::sync, Changes::logbook};
    bool lan = false;
    bool internet = false;
    bool operator==(const Network&) const = default;
};
constexpr auto json_record(json::type_t<Network>) {
    return json::struct_variant<Network>("Request::Network", json::field("lan", &Network::lan),
                                         json::field("internet", &Network::internet));
}

struct Listen {
    static constexpr KindFacts facts{"listen", Area::sync, Changes::logbook, FieldDevice::may_send};
    // The 16-bit type limits the value to 0-65535; 0 is the unset value and is not refused by the
    // struct.
    std::uint16_t port = 0;
    bool operator==(const Listen&) const = default;
};
constexpr auto json_record(json::type_t<Listen>) {
    return json::struct_variant<Listen>("Request::Listen", json::field("port", &Listen::port));
}

// Takes no port, unlike Listen, and so needs no json_record overload here.
struct ListenP2p {
    static constexpr KindFacts facts{"listen_p2p", Area::sync, Changes::logbook, FieldDevice::may_send};
    bool operator==(const ListenP2p&) const = default;
};

struct Invite {
    static constexpr KindFacts facts{"invite", Area::sync, Changes::logbook};
    // An absent address differs from an empty string, and operator== keeps the two apart.
    std::optional<std::string> address;
    bool operator==(const Invite&) const = default;
};
constexpr auto json_record(json::type_t<Invite>) {
    return json::struct_variant<Invite>("Request::Invite", json::defaulted("address", &Invite::address));
}

struct Discovery {
    static constexpr KindFacts facts{"discovery", Area::sync, Changes::logbook};
    bool enabled = false;
    bool operator==(const Discovery&) const = default;
};
constexpr auto json_record(json::type_t<Discovery>) {
    return json::struct_variant<Discovery>("Request::Discovery", json::field("enabled", &Discovery::enabled));
}

// An optional url lets the request say that there is no relay url, without reserving a special
// string for it.
struct Relay {
    static constexpr KindFacts facts{"relay", Area::sync, Changes::logbook};
    std::optional<std::string> url;
    bool operator==(const Relay&) const = default;
};
constexpr auto json_record(json::type_t<Relay>) {
    return json::struct_variant<Relay>("Request::Relay", json::defaulted("url", &Relay::url));
}

// Carries the name along with the device id, both through json::field, while HideDevice and
// UnhideDevice carry the id alone.
struct Revoke {
    static constexpr KindFacts facts{"revoke", Area::sync, Changes::logbook};
    Uuid device{};
    std::string name;
    bool operator==(const Revoke&) const = default;
};
constexpr auto json_record(json::type_t<Revoke>) {
    return json::struct_variant<Revoke>("Request::Revoke", json::field("device", &Revoke::device),
                                        json::field("name", &Revoke::name));
}

// Hiding and unhiding are two kinds, not one with a flag, so the kind itself gives the direction
// and a forgotten bool cannot reverse it.
struct HideDevice {
    static constexpr KindFacts facts{"hide_device", Area::sync, Changes::logbook};
    Uuid device{};
    bool operator==(const HideDevice&) const = default;
};
constexpr auto json_record(json::type_t<HideDevice>) {
    return json::struct_variant<HideDevice>("Request::HideDevice", json::field("device", &HideDevice::device));
}

struct UnhideDevice {
    static constexpr KindFacts facts{"unhide_device", Area::sync, Changes::logbook};
    Uuid device{};
    bool operator==(const UnhideDevice&) const = default;
};
constexpr auto json_record(json::type_t<UnhideDevice>) {
    return json::struct_variant<UnhideDevice>("Request::UnhideDevice", json::field("device", &UnhideDevice::device));
}

// Keeps ticket and fingerprint as separate members. Both start empty, and the struct does not tell
// an empty one from a missing one.
struct Join {
    static constexpr KindFacts facts{"join", Area::sync, Changes::logbook, FieldDevice::may_send};
    std::string ticket;
    std::string fingerprint;
    bool operator==(const Join&) const = default;
};
constexpr auto json_record(json::type_t<Join>) {
    return json::struct_variant<Join>("Request::Join", json::field("ticket", &Join::ticket),
                                      json::field("fingerprint", &Join::fingerprint));
}

// Marked FieldDevice::may_send, unlike Revoke, HideDevice and UnhideDevice, which also name a
// device.
struct Remember {
    static constexpr KindFacts facts{"remember", Area::sync, Changes::logbook, FieldDevice::may_send};
    Uuid device{};
    std::string address;
    bool operator==(const Remember&) const = default;
};
constexpr auto json_record(json::type_t<Remember>) {
    return json::struct_variant<Remember>("Request::Remember", json::field("device", &Remember::device),
                                          json::field("address", &Remember::address));
}

struct Sync {
    static constexpr KindFacts facts{"sync", Area::sync, Changes::logbook, FieldDevice::may_send};
    bool operator==(const Sync&) const = default;
};

struct OpenPairing {
    static constexpr KindFacts facts{"open_pairing", Area::sync, Changes::logbook};
    bool operator==(const OpenPairing&) const = default;
};

// The only kind of this area marked Changes::nothing. It is also open to a field device, as
// RequestPairing is, whereas OpenPairing, ClosePairing and AnswerPairing are not marked so.
struct FindPairing {
    static constexpr KindFacts facts{"find_pairing", Area::sync, Changes::nothing, FieldDevice::may_send};
    bool operator==(const FindPairing&) const = default;
};

struct ClosePairing {
    static constexpr KindFacts facts{"close_pairing", Area::sync, Changes::logbook};
    bool operator==(const ClosePairing&) const = default;
};

struct AnswerPairing {
    static constexpr KindFacts facts{"answer_pairing", Area::sync, Changes::logbook};
    // Starts as false, so a default-built answer declines; accepting has to be set explicitly. The
    // request names no device, so the answer itself does not say which pairing it belongs to.
    bool accept = false;
    bool operator==(const AnswerPairing&) const = default;
};
constexpr auto json_record(json::type_t<AnswerPairing>) {
    return json::struct_variant<AnswerPairing>("Request::AnswerPairing", json::field("accept", &AnswerPairing::accept));
}

// Carries where to ask and the code to present. The code is text, not a number, so leading zeros
// survive: "0042" stays four characters.
struct RequestPairing {
    static constexpr KindFacts facts{"request_pairing", Area::sync, Changes::logbook, FieldDevice::may_send};
    std::string address;
    std::string code;
    bool operator==(const RequestPairing&) const = default;
};
constexpr auto json_record(json::type_t<RequestPairing>) {
    return json::struct_variant<RequestPairing>("Request::RequestPairing",
                                                json::field("address", &RequestPairing::address),
                                                json::field("code", &RequestPairing::code));
}

// The kinds of this area, each listed once here and once in the table of
// kinds (requests/request.hpp).
template <>
struct AreaList<Area::sync> {
    using type = KindList<SetSyncPreferences, Connect, Network, Listen, ListenP2p, Invite, Discovery, Relay, Revoke,
                          HideDevice, UnhideDevice, Join, Remember, Sync, OpenPairing, FindPairing, ClosePairing,
                          AnswerPairing, RequestPairing>;
};

}  // namespace korvale::requests
