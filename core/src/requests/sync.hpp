#pragma once
// Devices and their syncing: the network, listeners, discovery, relays,
// invitations, pairing, joining and the device list.
// The request forms of this area and their variant; requests/request.hpp
// gathers the areas and numbers the kinds (the numbers below).
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/arguments.hpp"

namespace korvale::requests {

// 32 set_sync_preferences
struct SetSyncPreferences {
    SyncPreferences preferences;
    bool operator==(const SetSyncPreferences&) const = default;
};
constexpr auto json_record(json::type_t<SetSyncPreferences>) {
    return json::struct_variant<SetSyncPreferences>("Request::SetSyncPreferences",
                                                    json::field("preferences", &SetSyncPreferences::preferences));
}

// 51 connect
struct Connect {
    bool operator==(const Connect&) const = default;
};

// 52 network
struct Network {
    bool lan = false;
    bool internet = false;
    bool operator==(const Network&) const = default;
};
constexpr auto json_record(json::type_t<Network>) {
    return json::struct_variant<Network>("Request::Network", json::field("lan", &Network::lan),
                                         json::field("internet", &Network::internet));
}

// 59 listen
struct Listen {
    std::uint16_t port = 0;
    bool operator==(const Listen&) const = default;
};
constexpr auto json_record(json::type_t<Listen>) {
    return json::struct_variant<Listen>("Request::Listen", json::field("port", &Listen::port));
}

// 60 listen_p2p
struct ListenP2p {
    bool operator==(const ListenP2p&) const = default;
};

// 61 invite
struct Invite {
    std::optional<std::string> address;
    bool operator==(const Invite&) const = default;
};
constexpr auto json_record(json::type_t<Invite>) {
    return json::struct_variant<Invite>("Request::Invite", json::defaulted("address", &Invite::address));
}

// 62 discovery
struct Discovery {
    bool enabled = false;
    bool operator==(const Discovery&) const = default;
};
constexpr auto json_record(json::type_t<Discovery>) {
    return json::struct_variant<Discovery>("Request::Discovery", json::field("enabled", &Discovery::enabled));
}

// 63 relay
struct Relay {
    std::optional<std::string> url;
    bool operator==(const Relay&) const = default;
};
constexpr auto json_record(json::type_t<Relay>) {
    return json::struct_variant<Relay>("Request::Relay", json::defaulted("url", &Relay::url));
}

// 64 revoke
struct Revoke {
    Uuid device{};
    std::string name;
    bool operator==(const Revoke&) const = default;
};
constexpr auto json_record(json::type_t<Revoke>) {
    return json::struct_variant<Revoke>("Request::Revoke", json::field("device", &Revoke::device),
                                        json::field("name", &Revoke::name));
}

// 65 hide_device
struct HideDevice {
    Uuid device{};
    bool operator==(const HideDevice&) const = default;
};
constexpr auto json_record(json::type_t<HideDevice>) {
    return json::struct_variant<HideDevice>("Request::HideDevice", json::field("device", &HideDevice::device));
}

// 66 unhide_device
struct UnhideDevice {
    Uuid device{};
    bool operator==(const UnhideDevice&) const = default;
};
constexpr auto json_record(json::type_t<UnhideDevice>) {
    return json::struct_variant<UnhideDevice>("Request::UnhideDevice", json::field("device", &UnhideDevice::device));
}

// 67 join
struct Join {
    std::string ticket;
    std::string fingerprint;
    bool operator==(const Join&) const = default;
};
constexpr auto json_record(json::type_t<Join>) {
    return json::struct_variant<Join>("Request::Join", json::field("ticket", &Join::ticket),
                                      json::field("fingerprint", &Join::fingerprint));
}

// 68 remember
struct Remember {
    Uuid device{};
    std::string address;
    bool operator==(const Remember&) const = default;
};
constexpr auto json_record(json::type_t<Remember>) {
    return json::struct_variant<Remember>("Request::Remember", json::field("device", &Remember::device),
                                          json::field("address", &Remember::address));
}

// 69 sync
struct Sync {
    bool operator==(const Sync&) const = default;
};

// 70 peers
struct Peers {
    bool operator==(const Peers&) const = default;
};

// 76 open_pairing
struct OpenPairing {
    bool operator==(const OpenPairing&) const = default;
};

// 77 find_pairing
struct FindPairing {
    bool operator==(const FindPairing&) const = default;
};

// 78 close_pairing
struct ClosePairing {
    bool operator==(const ClosePairing&) const = default;
};

// 79 answer_pairing
struct AnswerPairing {
    bool accept = false;
    bool operator==(const AnswerPairing&) const = default;
};
constexpr auto json_record(json::type_t<AnswerPairing>) {
    return json::struct_variant<AnswerPairing>("Request::AnswerPairing", json::field("accept", &AnswerPairing::accept));
}

// 80 request_pairing
struct RequestPairing {
    std::string address;
    std::string code;
    bool operator==(const RequestPairing&) const = default;
};
constexpr auto json_record(json::type_t<RequestPairing>) {
    return json::struct_variant<RequestPairing>("Request::RequestPairing",
                                                json::field("address", &RequestPairing::address),
                                                json::field("code", &RequestPairing::code));
}

// 82 rename_device
struct RenameDevice {
    std::string name;
    bool operator==(const RenameDevice&) const = default;
};
constexpr auto json_record(json::type_t<RenameDevice>) {
    return json::struct_variant<RenameDevice>("Request::RenameDevice", json::field("name", &RenameDevice::name));
}

// 87 link_peer
struct LinkPeer {
    std::string identity;
    std::string label;
    bool operator==(const LinkPeer&) const = default;
};
constexpr auto json_record(json::type_t<LinkPeer>) {
    return json::struct_variant<LinkPeer>("Request::LinkPeer", json::field("identity", &LinkPeer::identity),
                                          json::field("label", &LinkPeer::label));
}

// The kinds of this area, one alternative of requests::Request.
using SyncRequest = std::variant<SetSyncPreferences, Connect, Network, Listen, ListenP2p, Invite, Discovery, Relay,
                                 Revoke, HideDevice, UnhideDevice, Join, Remember, Sync, Peers, OpenPairing,
                                 FindPairing, ClosePairing, AnswerPairing, RequestPairing, RenameDevice, LinkPeer>;

}  // namespace korvale::requests
