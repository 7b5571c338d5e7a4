#pragma once
// The joining side's search for devices whose pairing is open: one probe
// to the discovery target (and to this computer), then 900 ms of offers.
#include <chrono>
#include <string>
#include <vector>

#include "discovery/udp.hpp"
#include "json/json.hpp"

namespace korvale::discovery {

inline constexpr std::chrono::milliseconds kOfferWait{900};
inline constexpr std::size_t kMostOffers = 32;
inline constexpr std::size_t kLongestOfferName = 256;
inline constexpr std::size_t kOfferDatagram = 1024;

struct PairingHost {
    std::string name;
    std::string address;  // the offer's source IP and its port
    bool operator==(const PairingHost&) const = default;
};
constexpr auto json_record(json::type_t<PairingHost>) {
    return json::record<PairingHost>("PairingHost", json::field("name", &PairingHost::name),
                                     json::field("address", &PairingHost::address));
}

// At most 32 devices, one entry each (its latest offer), in ascending order
// of device id. A failed bind, first send or receive is the error.
std::vector<PairingHost> find_pairing_offers(const SocketAddress& target, std::chrono::milliseconds wait = kOfferWait);

}  // namespace korvale::discovery
