/*
 * Sends one probe with a fresh nonce and gathers the offers that echo it until the wait is over.
 * Offers are kept by device id, which removes duplicates and gives the result its order.
 */
#include "discovery/find_pairing.hpp"

#include <array>
#include <map>

#include "base/ids.hpp"
#include "discovery/datagrams.hpp"

namespace korvale::discovery {

namespace {

// Limits how long one receive blocks, so the deadline is checked often; a search can overrun its
// wait by about this much.
constexpr std::chrono::milliseconds kOfferReceiveTimeout{100};

}  // namespace

std::vector<PairingHost> find_pairing_offers(const SocketAddress& target, std::chrono::milliseconds wait) {
    const network::Socket socket = bind_udp(SocketAddress::ipv4(0, 0), kOfferReceiveTimeout);
    const std::string nonce = new_uuid_v4().to_string();
    const std::string probe = json::to_compact(PairingProbe{nonce});
    send_datagram(socket, as_bytes(probe), target);
    const auto until = std::chrono::steady_clock::now() + wait;
    const std::uint32_t ip = target.ipv4_ip();
    if (ip == 0 || ip == kLimitedBroadcast) {
        // Another copy of the program on this computer hears it here.
        try {
            send_datagram(socket, as_bytes(probe), SocketAddress::ipv4(kLoopback, target.port()));
        } catch (const Error&) {
        }
    }
    std::map<Uuid, PairingHost> hosts;
    std::array<std::uint8_t, kOfferDatagram> buffer{};
    while (std::chrono::steady_clock::now() < until) {
        const auto received = receive_datagram(socket, buffer);
        if (!received) continue;
        PairingOffer offer;
        try {
            offer = parse_pairing_offer(ByteView(buffer.data(), received->size));
        } catch (const Error&) {
            continue;
        }
        // The nonce ties an offer to this search, so late answers to an earlier probe are dropped.
        if (offer.korvale_pairing != nonce || offer.port == 0 || offer.name.size() > kLongestOfferName) continue;
        // With 32 devices held, a new one is ignored while a known one can still update its entry.
        if (!hosts.contains(offer.device) && hosts.size() >= kMostOffers) continue;
        // The IP is the one the datagram came from; the offer itself supplies just the port.
        hosts[offer.device] = {offer.name, SocketAddress::ipv4(received->from.ipv4_ip(), offer.port).to_string()};
    }
    std::vector<PairingHost> out;
    for (auto& [device, host] : hosts) out.push_back(std::move(host));
    return out;
}

}  // namespace korvale::discovery
