// A failed connection to a peer names the transport, and the address where
// the operator can read it; the transport's error stays beneath.
#include "sync/route.hpp"

#include <gtest/gtest.h>

#include <string>

#include "model/route_address.hpp"
#include "support/error_of.hpp"

namespace korvale::sync {
namespace {

TEST(Route, FailedConnectionsWrapTheTransportsError) {
    const auto refused = []() -> int { throw Error("connection refused"); };
    const std::string p2p = "p2p:eyJpZCI6IngifQ";
    // A route of a relay and a direct address, and one of a direct address
    // alone: a pairing names where they lead, never their base64.
    const model::DirectAddress lan = *model::parse_socket_address("192.168.1.5:40000");
    const auto id = model::endpoint_id(model::endpoint_secret_key(std::string(64, 'a')));
    const std::string relayed = model::format_route_address(
        model::EndpointAddress{id, {model::RelayAddress{"https://relay.example.org:22067/"}, lan}});
    const std::string direct = model::format_route_address(model::EndpointAddress{id, {lan}});
    struct Case {
        TransportKind kind;
        std::string address;
        bool pairing;
        std::string text;
    } cases[] = {
        {TransportKind::direct_tcp, "192.168.1.5:7357", false,
         "direct-tcp route to 192.168.1.5:7357 failed: connection refused"},
        {TransportKind::p2p, p2p, false, "p2p route failed: connection refused"},
        {TransportKind::direct_tcp, "P2P:x", false, "direct-tcp route to P2P:x failed: connection refused"},
        {TransportKind::direct_tcp, "[::1]:7357", true, "direct-tcp route to [::1]:7357 failed: connection refused"},
        {TransportKind::p2p, p2p, true, "p2p route failed: connection refused"},
        {TransportKind::p2p, relayed, true, "p2p route to relay relay.example.org:22067 failed: connection refused"},
        {TransportKind::p2p, direct, true, "p2p route to 192.168.1.5:40000 failed: connection refused"},
        {TransportKind::p2p, relayed, false, "p2p route failed: connection refused"},
    };
    for (const Case& k : cases) {
        const auto run = [&] {
            k.pairing ? connect_pairing_route(k.kind, k.address, refused)
                      : connect_sync_route(k.kind, k.address, refused);
        };
        EXPECT_EQ(testing_support::full_error_of(run), k.text) << k.address;
    }
    EXPECT_EQ(connect_sync_route(TransportKind::p2p, p2p, [] { return 7; }), 7);
}

}  // namespace
}  // namespace korvale::sync
