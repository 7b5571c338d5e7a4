#pragma once
// The peer-to-peer transport under the endpoint: bind, wait until online,
// report the own address, connect to a peer, accept attempts, and one
// bidirectional stream per connection. The endpoint, its dial and accept
// sides and the stream bridge are written against this interface only; the
// real one (direct TCP and relays) is in p2p_net.hpp, a loopback fake in
// tests/network/support.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "base/secret.hpp"
#include "http/url.hpp"
#include "network/relay_url.hpp"
#include "network/session_stream.hpp"

namespace korvale::network {

// The one application protocol of every connection, checked by the acceptor.
inline constexpr std::string_view kMeshAlpn = "korvale/mesh/1";

// One bidirectional stream of one connection. write, read and
// wait_until_read may run on different threads at once; close may come from
// any thread and wakes every call blocked in the others.
class PeerStream {
public:
    virtual ~PeerStream() = default;
    // Takes some of the bytes (at least one of a non-empty write); throws the
    // stream's error once the connection failed or closed.
    virtual std::size_t write(ByteView bytes) = 0;
    // Ends the sending half; a failure is the caller's to ignore.
    virtual void finish() = 0;
    // Waits until the peer has taken in the finished stream or stopped it,
    // the connection ended, or `limit` passed.
    virtual void wait_until_read(std::chrono::milliseconds limit) = 0;
    // Some bytes, or 0 once the peer finished its stream; throws the
    // stream's error when the connection failed or was closed (the peer's
    // close names its code and reason).
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
    // Closes the connection with an application code and reason; the peer's
    // reads then fail with them. A second close does nothing.
    virtual void close(std::uint32_t code, std::string_view reason) = 0;
};

// An incoming connection attempt, not yet accepted.
class PeerAttempt {
public:
    virtual ~PeerAttempt() = default;
    // Tells the dialler at once that it is refused.
    virtual void refuse() = 0;
    // Completes the handshake and takes the stream the peer opened, by
    // `deadline` (steady clock); throws "stream failed: ..." texts.
    virtual std::unique_ptr<PeerStream> accept(std::chrono::steady_clock::time_point deadline) = 0;
};

class PeerTransport {
public:
    virtual ~PeerTransport() = default;
    // Binds the local sockets; throws with the transport's text.
    virtual void bind() = 0;
    // True once the endpoint is reachable (bound, and joined to its relay
    // when it has one), false when `limit` passed first.
    virtual bool wait_online(std::chrono::milliseconds limit) = 0;
    virtual model::EndpointAddress own_address() = 0;
    // A connected stream to the peer, by `deadline`; throws with the
    // transport's text. The dialler writes first.
    virtual std::unique_ptr<PeerStream> connect(const model::EndpointAddress& peer,
                                                std::chrono::steady_clock::time_point deadline) = 0;
    // The next incoming attempt; none once the transport is closed.
    virtual std::unique_ptr<PeerAttempt> accept() = 0;
    // Ends accept, fails connects in progress and drops the relay.
    virtual void close() = 0;
};

// What the endpoint runs on: a transport for its key and its relay (none:
// direct-only).
using PeerTransportFactory = std::function<std::shared_ptr<PeerTransport>(const SecretBytes& endpoint_key,
                                                                          const std::optional<http::Url>& relay)>;

}  // namespace korvale::network
