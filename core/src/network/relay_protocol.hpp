#pragma once
// The client side of Relay Protocol v1, as an operator's relay server
// speaks it: a TLS 1.3 connection whose certificate names the client, for
// joining as a listener and for asking to be connected to a device; and the
// plain session join that turns a TCP connection into a relayed pipe.
//
// The certificate is made from the endpoint id alone (subject key = the
// endpoint's Ed25519 key, every other field fixed, signed by an issuer key
// that is published here and protects nothing), so any dialler derives the
// device id the relay knows a peer by, and only the holder of the endpoint
// key completes a handshake with it.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"
#include "http/url.hpp"
#include "network/p2p_framing.hpp"
#include "network/tcp.hpp"

namespace korvale::network {

// The DER bytes of an endpoint's relay certificate, and the device id the
// relay derives from them (SHA-256 of those bytes).
Bytes relay_certificate_der(const EndpointId& id);
std::array<std::uint8_t, 32> relay_device_id(const EndpointId& id);

// "host:port" of a relay URL: its port, else 443 for https and 80 for http.
std::string relay_socket_address(const http::Url& relay);

struct RelayInvitation {
    Bytes from;
    Bytes key;
    std::string address;  // empty: the relay's own
    std::uint16_t port = 0;
};

// One TLS connection to a relay in protocol mode.
class RelayConnection {
public:
    // Connects and completes the handshake with the endpoint's own key;
    // every socket call is bounded by `io_limit`.
    RelayConnection(const http::Url& relay, const SecretBytes& endpoint_key, std::chrono::milliseconds io_limit);
    ~RelayConnection();
    RelayConnection(const RelayConnection&) = delete;
    RelayConnection& operator=(const RelayConnection&) = delete;

    // Joins as the listener of this device id; "already connected" and
    // other refusals are thrown with the relay's text.
    void join();
    // Asks for a session with the device; the relay then closes this
    // connection.
    RelayInvitation connect_to(const EndpointId& peer);

    // The next message, answering pings on the way; an invitation, or none
    // when the limit passed with nothing (a ping counts as something).
    std::optional<RelayInvitation> next_invitation(std::chrono::milliseconds limit, bool* heard);
    void ping();
    void shutdown() noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Joins the session of an invitation (plain TCP to its address, or the
// relay's); the socket is then a pipe to the other side.
Socket join_relay_session(const http::Url& relay, const RelayInvitation& invitation,
                          std::chrono::steady_clock::time_point deadline);

}  // namespace korvale::network
