#pragma once
// The pairing advertisement: while the pairing window is usable the host
// publishes a multicast DNS service "_korvale-pair._tcp" carrying its device
// id, name and LAN listener port, so a joining device can find it. Behind
// an interface so the discovery loop can be tried with a fake responder.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/ids.hpp"

namespace korvale::discovery {

inline constexpr std::string_view kPairingServiceType = "_korvale-pair._tcp";
inline constexpr std::size_t kLongestTxtName = 240;

// One published service, withdrawn when it goes away.
class PairingAdvertisement {
public:
    virtual ~PairingAdvertisement() = default;
    // Whether the responder reported an error since the last call; its
    // other events are dropped.
    virtual bool drain_failed() = 0;
};

class PairingResponder {
public:
    virtual ~PairingResponder() = default;
    // Publishes the service; throws korvale::Error when the responder
    // cannot be reached or refuses the record.
    virtual std::unique_ptr<PairingAdvertisement> register_pairing_service(const Uuid& device, std::string_view name,
                                                                           std::uint16_t port) = 0;
};

// The system's responder: avahi-daemon, over the D-Bus system bus.
std::shared_ptr<PairingResponder> avahi_responder();

// The device name as TXT carries it: at most 240 bytes, cut at a
// character boundary.
std::string txt_device_name(std::string_view name);

}  // namespace korvale::discovery
