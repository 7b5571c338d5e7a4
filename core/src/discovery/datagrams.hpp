#pragma once
// The records devices exchange as single UDP datagrams on the local
// network: the pairing probe, the offer that answers it, and the body of a
// signed announcement. Each reader takes the bytes of one datagram.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/bytes.hpp"
#include "base/ids.hpp"
#include "crypto/envelope.hpp"
#include "json/json.hpp"

namespace korvale::discovery {

inline constexpr std::size_t kDatagramLimit = 4096;
inline constexpr std::string_view kMeshProtocol = "korvale/mesh/15";

// Sent by a device looking for devices whose pairing is open.
struct PairingProbe {
    std::string korvale_pairing;  // the nonce: a fresh v4 UUID as text
    bool operator==(const PairingProbe&) const = default;
};

// The answer of a device whose pairing is open.
struct PairingOffer {
    std::string korvale_pairing;  // the probe's nonce, byte for byte
    Uuid device;
    std::string name;
    std::uint16_t port = 0;  // of its local-network listener
    bool operator==(const PairingOffer&) const = default;
};

// This device of this collection listens at this address until expires_at.
struct Announcement {
    std::string protocol;
    Uuid collection;
    Uuid device;
    std::string address;
    std::int64_t issued_at = 0;   // Unix seconds
    std::int64_t expires_at = 0;  // Unix seconds
    bool operator==(const Announcement&) const = default;
};
using SignedAnnouncement = crypto::Signed<Announcement>;

constexpr auto json_record(json::type_t<PairingProbe>) {
    return json::record<PairingProbe>("PairingProbe", json::field("korvale_pairing", &PairingProbe::korvale_pairing));
}
constexpr auto json_record(json::type_t<PairingOffer>) {
    return json::record<PairingOffer>("PairingOffer", json::field("korvale_pairing", &PairingOffer::korvale_pairing),
                                      json::field("device", &PairingOffer::device),
                                      json::field("name", &PairingOffer::name),
                                      json::field("port", &PairingOffer::port));
}
constexpr auto json_record(json::type_t<Announcement>) {
    return json::record<Announcement>(
        "Announcement", json::field("protocol", &Announcement::protocol),
        json::field("collection", &Announcement::collection), json::field("device", &Announcement::device),
        json::field("address", &Announcement::address), json::field("issued_at", &Announcement::issued_at),
        json::field("expires_at", &Announcement::expires_at));
}

// The readers throw the JSON reader's error.
PairingProbe parse_pairing_probe(ByteView datagram);
PairingOffer parse_pairing_offer(ByteView datagram);
SignedAnnouncement parse_announcement(ByteView datagram);

}  // namespace korvale::discovery
