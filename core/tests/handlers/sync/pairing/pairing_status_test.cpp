/*
 * Hands one hand-built connection state to pairing_status at chosen clock values and checks the
 * snapshot that comes back, with no session and no real clock involved.
 */
#include "handlers/sync/pairing/pairing_status.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "json/json.hpp"

namespace korvale::handlers {
namespace {

TEST(PairingStatus, WindowAndAttempts) {
    session::ConnectionState state;
    state.pairing_code = "123456";
    state.p2p_address = "p2p://route";
    state.pairing_deadline_ns = 10'500'000'000;
    state.pending_pairing = pairing::PendingPairing{"042", crypto::Device{}};
    state.asking = pairing::PairingAsking::authenticated;
    state.pairing_failure = "refused";

    // At 1 s with the deadline at 10.5 s, 9.5 s remain and 9 is reported: partial seconds are
    // dropped.
    const PairingStatus open = pairing_status(state, 1'000'000'000);
    EXPECT_EQ(open.code, "123456");
    EXPECT_EQ(open.addresses, std::vector<std::string>{"p2p://route"});
    EXPECT_EQ(open.open_seconds, 9);
    EXPECT_EQ(open.attempts_remaining, 5);

    // A clock equal to the deadline already counts as closed.
    const PairingStatus closed = pairing_status(state, 10'500'000'000);
    EXPECT_FALSE(closed.code);
    EXPECT_TRUE(closed.addresses.empty());
    EXPECT_FALSE(closed.open_seconds);
    EXPECT_EQ(closed.pending, state.pending_pairing);
    EXPECT_EQ(closed.asking, pairing::PairingAsking::authenticated);
    EXPECT_EQ(closed.failed, "refused");
    EXPECT_EQ(json::to_value(closed).find("asking")->as_string(), "authenticated");

    // Five attempts less the failures so far; a sixth failure still gives 0, not -1 or a wrapped
    // unsigned number.
    for (const auto& [failed, left] : std::vector<std::pair<std::uint32_t, int>>{{0, 5}, {4, 1}, {5, 0}, {6, 0}}) {
        state.failed_pairing_attempts = failed;
        EXPECT_EQ(pairing_status(state, 0).attempts_remaining, left) << failed;
    }
}

}  // namespace
}  // namespace korvale::handlers
