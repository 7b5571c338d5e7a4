/*
 * Each reader decodes one whole datagram through the JSON record of its type, which the header
 * declares next to it.
 */
#include "discovery/datagrams.hpp"

namespace korvale::discovery {

PairingProbe parse_pairing_probe(ByteView datagram) { return json::from_bytes<PairingProbe>(datagram); }
PairingOffer parse_pairing_offer(ByteView datagram) { return json::from_bytes<PairingOffer>(datagram); }
SignedAnnouncement parse_announcement(ByteView datagram) { return json::from_bytes<SignedAnnouncement>(datagram); }

}  // namespace korvale::discovery
