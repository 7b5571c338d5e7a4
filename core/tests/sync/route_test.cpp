// A failed connection to a peer names the transport, and the address where
// the operator can read it; the transport's error stays beneath.
#include "sync/route.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/error_of.hpp"

namespace korvale::sync {
namespace {

TEST(Route, FailedConnectionsWrapTheTransportsError) {
    const auto refused = []() -> int { throw Error("connection refused"); };
    const std::string p2p = "p2p:eyJpZCI6IngifQ";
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
        {TransportKind::p2p, p2p, true, "p2p route to " + p2p + " failed: connection refused"},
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
