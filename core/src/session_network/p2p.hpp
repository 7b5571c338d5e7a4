#pragma once
// The Internet route of one logbook session: its peer-to-peer endpoint,
// started on first use with the device's transport secret and the
// logbook's relay setting; the accept thread that gives each incoming
// session a "korvale-session" thread under the logbook's session slots;
// and closing it all again.
#include <atomic>
#include <memory>
#include <mutex>

#include "network/p2p_endpoint.hpp"
#include "session/session.hpp"

namespace korvale::session_network {

// How a session's peer-to-peer endpoint reaches other devices; tests give
// a loopback transport and short waits.
struct P2pSetup {
    network::PeerTransportFactory transport = network::net_transport_factory();
    network::P2pTimings timings;
};

// The session slot of the Internet route's endpoint, from its first use
// until its route is switched off or the logbook closes, and its setup.
struct EndpointSlot {
    std::mutex mutex;  // held across a start, so concurrent callers share it
    std::shared_ptr<network::P2pEndpoint> endpoint;
    P2pSetup setup;
    void close(session::Session& session);
};

// Before the endpoint's first start.
void set_p2p_setup(session::Session& session, P2pSetup setup);

// The session's endpoint, started on first use; a relay that did not
// answer in time gives a message that names it, any other failure is
// wrapped in "cannot start the p2p endpoint".
std::shared_ptr<network::P2pEndpoint> logbook_endpoint(session::Session& session);

// Checks the keys, gets the endpoint, writes this device's route record and
// starts "korvale-p2p-accept"; then publishes p2p_address and clears
// network_error. Nothing happens while p2p_address is set.
void start_p2p_listener(const std::shared_ptr<session::Session>& session);

// Closes the endpoint, waits until it has closed and clears p2p_address.
void close_session_endpoint(session::Session& session);

// Gives an accepted session its thread under one of the logbook's slots;
// with all slots taken it is dropped.
void spawn_relay_session_thread(const std::shared_ptr<session::Session>& session,
                                std::unique_ptr<network::P2pSession> connection);

// The body of "korvale-p2p-accept": sessions until the logbook closes or
// the endpoint does; then p2p_address is cleared and the front end told.
void p2p_accept_loop(const std::weak_ptr<session::Session>& session, const std::shared_ptr<std::atomic<bool>>& closing,
                     const std::shared_ptr<network::P2pEndpoint>& endpoint);

}  // namespace korvale::session_network
