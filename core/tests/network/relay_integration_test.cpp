// The peer-to-peer endpoint against a real relay server (strelaysrv) on
// loopback, and over direct TCP.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/encoding.hpp"
#include "network/p2p_endpoint.hpp"
#include "network/relay_protocol.hpp"
#include "network/tcp.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"
#include "support/relay_server.hpp"

namespace korvale::network {
namespace {

using testing_support::error_of;
using testing_support::eventually;
using testing_support::free_port;
using testing_support::Relay;
using namespace std::chrono_literals;

const std::string kSecretA(64, 'a');
const std::string kSecretB(64, 'b');

P2pTimings quick() {
    P2pTimings t;
    t.readiness_wait = 10'000ms;
    t.start_wait = 15'000ms;
    return t;
}

class RelayTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KORVALE_P2P_BIND", "127.0.0.1:0", 1); }
    void connect_both() {
        b = start_p2p_endpoint(kSecretB, relay.url(), net_transport_factory(), quick());
        a = start_p2p_endpoint(kSecretA, relay.url(), net_transport_factory(), quick());
    }
    // b's address with its direct entries pointed at a port nobody listens on.
    std::string unreachable_direct() const {
        EndpointAddress address = parse_route_address(b->route_address());
        const std::uint16_t dead = free_port();
        for (auto& entry : address.addrs)
            if (auto* d = std::get_if<DirectAddress>(&entry)) d->port = dead;
        return format_route_address(address);
    }
    static void exchange(SessionStream& dialled, SessionStream& accepted) {
        dialled.write_all(as_bytes("ping"));
        std::string got(4, '\0');
        accepted.read_exact({reinterpret_cast<std::uint8_t*>(got.data()), 4});
        EXPECT_EQ(got, "ping");
        accepted.write_all(as_bytes("pong"));
        dialled.read_exact({reinterpret_cast<std::uint8_t*>(got.data()), 4});
        EXPECT_EQ(got, "pong");
    }

    Relay relay;
    std::shared_ptr<P2pEndpoint> a, b;
};

TEST_F(RelayTest, ReachesAPeerThroughTheRelayAndDirectly) {
    connect_both();
    const EndpointAddress own = parse_route_address(b->route_address());
    ASSERT_EQ(std::get<RelayAddress>(own.addrs.at(0)).url, relay.url());
    ASSERT_TRUE(std::holds_alternative<DirectAddress>(own.addrs.at(1)));

    for (const std::string& address : {*relay_route_address(b->route_address()), unreachable_direct()}) {
        SCOPED_TRACE(address);
        auto dialled = p2p_dial_from_thread(*a, address);
        auto accepted = next_p2p_session(*b);
        exchange(*dialled, *accepted);
    }
    // With the relay gone, the full address still reaches b: the direct path.
    relay.stop();
    auto dialled = p2p_dial_from_thread(*a, b->route_address());
    auto accepted = next_p2p_session(*b);
    exchange(*dialled, *accepted);
}

TEST_F(RelayTest, OfflineIdsImpostorsAndASilentRelay) {
    connect_both();
    // An id nobody joined with is answered at once.
    EndpointAddress stranger = parse_route_address(*relay_route_address(b->route_address()));
    stranger.id = endpoint_id(endpoint_secret_key(std::string(64, 'c')));
    EXPECT_EQ(error_of([&] { p2p_dial_from_thread(*a, format_route_address(stranger)); }),
              "p2p connect failed: the endpoint is not at its relay");

    // Another key joins under a device id of its own; dials for b still
    // reach b.
    const SecretBytes other = endpoint_secret_key(std::string(64, 'd'));
    RelayConnection impostor(*parse_url(relay.url()), other, 5s);
    impostor.join();
    EXPECT_NE(relay_device_id(endpoint_id(other)), relay_device_id(parse_route_address(b->route_address()).id));
    auto dialled = p2p_dial_from_thread(*a, *relay_route_address(b->route_address()));
    auto accepted = next_p2p_session(*b);
    exchange(*dialled, *accepted);

    // The certificate is made from the id alone, the same for every dialler.
    const auto id = parse_route_address(b->route_address()).id;
    EXPECT_EQ(relay_certificate_der(id), relay_certificate_der(id));

    // A relay that accepts and never answers.
    Socket silent = listen_tcp("127.0.0.1:0");
    P2pTimings t = quick();
    t.readiness_wait = 1'000ms;
    bool kind = false;
    const std::string error = error_of([&] {
        try {
            start_p2p_endpoint(std::string(64, 'e'), "http://127.0.0.1:" + std::to_string(local_port(silent)) + "/",
                               net_transport_factory(), t);
        } catch (const Error& e) {
            kind = e.carries(kNoRelayAnswered);
            throw;
        }
    });
    EXPECT_EQ(error, "p2p no relay answered within 1 s");
    EXPECT_TRUE(kind);
}

TEST_F(RelayTest, ALostRelayEndsSessionsAndABackRelayServesAgain) {
    connect_both();
    const std::string via_relay = *relay_route_address(b->route_address());
    {
        auto dialled = p2p_dial_from_thread(*a, via_relay);
        auto accepted = next_p2p_session(*b);
        exchange(*dialled, *accepted);
        relay.stop();
        std::uint8_t byte[1];
        EXPECT_EQ(error_of([&] { (void)dialled->read(byte); }), "p2p read failed: connection lost");
        EXPECT_EQ(error_of([&] { (void)accepted->read(byte); }), "p2p read failed: connection lost");
    }
    relay.start();
    // b rejoins by itself; a later dial goes through.
    std::unique_ptr<SessionStream> dialled;
    ASSERT_TRUE(eventually([&] {
        try {
            dialled = p2p_dial_from_thread(*a, via_relay);
            return true;
        } catch (const Error&) {
            return false;
        }
    }));
    auto accepted = next_p2p_session(*b);
    exchange(*dialled, *accepted);
}

}  // namespace
}  // namespace korvale::network
