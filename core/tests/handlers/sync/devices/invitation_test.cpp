// Issuing an invitation: the token and the row that stands for it, the
// lifetimes allowed, who may issue; and the address a ticket names when the
// operator gives none.
#include "handlers/sync/devices/invitation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/hash.hpp"
#include "composition/session_services.hpp"
#include "composition/support/session_fixture.hpp"
#include "crypto/keys.hpp"
#include "discovery/udp.hpp"
#include "handlers/sync/devices/addresses.hpp"
#include "logbooks/membership.hpp"
#include "pairing/ticket.hpp"
#include "session_network/discovery.hpp"
#include "store/authorize.hpp"
#include "store/sqlite.hpp"
#include "support/error_of.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::handlers {
namespace {

using testing_support::error_of;

// The fixture's clock stands at this second, so an expiry can be compared exactly instead of
// within a margin.
constexpr std::int64_t kNow = 1'760'000'000;

class Invitations : public testing::SessionTest {
protected:
    // Counts through a store it opens itself, so a test can call it after its own store has gone
    // out of scope.
    std::int64_t invite_rows() {
        store::Store s = open();
        store::Statement st(s.connection, "SELECT count(*) FROM invites");
        st.step();
        return st.integer(0);
    }
    FixedClock clock_{UtcTime{kNow, 0}};
};

// Both invitations share the address, the lifetime and the standing clock, so the tokens can
// differ only if each issue draws its own.
TEST_F(Invitations, TheTicketCarriesAFreshTokenWhoseHashIsStoredWithTheExpiry) {
    store::Store s = open();
    const crypto::Device self = store::load_identity(s.connection).device;
    const store::Context context = store::require_context(s);
    const store::Ticket first = pairing::issue_invitation(s, "192.168.1.20:7355", 300, clock_);
    const store::Ticket second = pairing::issue_invitation(s, "192.168.1.20:7355", 300, clock_);

    EXPECT_EQ(first.protocol, "korvale/mesh/15");
    EXPECT_EQ(first.address, "192.168.1.20:7355");
    EXPECT_EQ(first.context, context);
    EXPECT_EQ(first.server, self);
    EXPECT_EQ(first.expires, kNow + 300);
    // 64 lowercase hex digits spell 32 bytes. The length is asserted first because the digit check
    // alone would pass on an empty token.
    ASSERT_EQ(first.token.size(), 64u);
    EXPECT_EQ(first.token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first.token, second.token);

    // The row is found by the SHA-256 of the token's text, the 64 characters themselves and not
    // the bytes they spell. Code that redeems a ticket has to hash the same form to reach the row.
    for (const store::Ticket& t : {first, second}) {
        const logbooks::InviteRow row = logbooks::invite_row(s, sha256_hex(std::string_view(t.token)));
        EXPECT_EQ(row.expires, kNow + 300);
        EXPECT_EQ(row.used_by, std::nullopt);
    }
    // The token itself is kept nowhere.
    store::Statement st(s.connection, "SELECT count(*) FROM invites WHERE token_hash=?");
    // Binds the raw token where the hash belongs: a store that saved the token unhashed would give
    // 1 here.
    st.bind(1, std::string_view(first.token));
    st.step();
    EXPECT_EQ(st.integer(0), 0);
}

// Both ends of the range are allowed: 0 and 3601 fail, while 1 and 3600 each yield a ticket that
// expires exactly that many seconds after kNow.
TEST_F(Invitations, LifetimesOutsideOneHourAreRefusedBeforeAnythingIsStored) {
    struct Case {
        std::int64_t lifetime;
        std::string error;
    };
    const Case cases[] = {{0, "invitation lifetime must be 1..3600 seconds"},
                          {3601, "invitation lifetime must be 1..3600 seconds"},
                          {-5, "invitation lifetime must be 1..3600 seconds"},
                          {1, "no error"},
                          {3600, "no error"}};
    std::int64_t issued = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifetime);
        store::Store s = open();
        // Stays empty when issuing throws, which is how the loop tells a refusal from a success
        // without looking at the expected text.
        std::optional<store::Ticket> ticket;
        EXPECT_EQ(error_of([&] { ticket = pairing::issue_invitation(s, "10.0.0.1:7355", c.lifetime, clock_); }),
                  c.error);
        if (ticket) {
            ++issued;
            EXPECT_EQ(ticket->expires, kNow + c.lifetime);
        }
    }
    // Two of the five cases issue, so two rows are expected. A refusal that wrote its row before
    // checking the lifetime would raise the count.
    EXPECT_EQ(invite_rows(), issued);
}

// Folder b is a member that did not found the collection, and alone was set up without one. Both
// meet the same refusal and leave the invites table empty, so membership by itself gives no right
// to issue.
TEST(InvitationsElsewhere, OnlyTheAdministratorIssuesAndOnlyAfterJoining) {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities identities;
    sync::testing::found_member_pair(dir.path() / "a", dir.path() / "b", identities.store);
    logbooks::init_store(dir.path() / "alone", "solo", false, identities.store);
    for (const char* folder : {"b", "alone"}) {
        SCOPED_TRACE(folder);
        store::Store s = logbooks::open_store(dir.path() / folder, identities.store);
        EXPECT_EQ(error_of([&] { pairing::issue_invitation(s, "10.0.0.1:7355", 300); }),
                  "only collection administrator can issue invitations");
        store::Statement st(s.connection, "SELECT count(*) FROM invites");
        st.step();
        EXPECT_EQ(st.integer(0), 0);
    }
}

TEST(ReachableLanAddress, AListenerOnEveryInterfaceTakesTheAddressThatRoutesToTheTarget) {
    struct Case {
        std::string listener;
        std::string target;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        // A listener bound to one address is dialled at it; nothing is asked of the network.
        {"192.168.0.5:7355", "[::1]:7356", "192.168.0.5:7355"},
        // On every interface: the one the route to the target leaves from.
        {"0.0.0.0:7355", "127.0.0.1:7356", "127.0.0.1:7355"},
        {"0.0.0.0:7355", "[::1]:7356", std::nullopt},
        {"0.0.0.0:7355", "0.0.0.0:7356", std::nullopt},
        {"0.0.0.0:7355", "127.0.0.1:0", std::nullopt},
        {"localhost:7355", "127.0.0.1:7356", std::nullopt},
        {"", "127.0.0.1:7356", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listener + " towards " + c.target);
        // The target must parse before it is dereferenced below; the cases vary whether it is
        // usable, not whether it is well formed.
        const auto target = discovery::SocketAddress::parse(c.target);
        ASSERT_TRUE(target);
        EXPECT_EQ(discovery::reachable_lan_address(c.listener, *target), c.expected);
    }
}

TEST_F(Invitations, WithoutAnAddressTheListenerIsInvitedAtTheInterfaceTowardsTheTarget) {
    // Replaces the worker's whole setup, with only the target changed from its defaults. No worker
    // is switched on in this test, so the address is worked out from the setup alone.
    const auto discovery_towards = [&](const char* target) {
        session_network::DiscoverySetup setup;
        setup.config.target = target;
        session().slot<session_network::DiscoveryWorker>().set_setup(std::move(setup));
    };
    discovery_towards("127.0.0.1:7356");
    // The listener address is written straight into the state; no socket is bound for it.
    session().connection_state().with([](session::ConnectionState& s) { s.lan_address = "0.0.0.0:7355"; });
    const InviteAnswer answer = handle_invite(session(), std::nullopt, clock_);
    // The ticket is read back from the text the operator would pass on, so the checks cover its
    // written form too.
    const store::Ticket ticket = store::read_ticket_str(answer.ticket);
    EXPECT_EQ(ticket.address, "127.0.0.1:7355");
    EXPECT_EQ(answer.expires, kNow + pairing::kInviteLifetime);
    EXPECT_EQ(ticket.expires, answer.expires);
    EXPECT_EQ(answer.fingerprint, crypto::key_fingerprint(ticket.context.authority));
    const json::Value reply = json::to_value(answer);
    // Pins the size of the JSON reply, so a field added to the answer shows up here.
    EXPECT_EQ(reply.members().size(), 3u);
    EXPECT_EQ(json::from_value<std::int64_t>(*reply.find("expires")), answer.expires);

    // Towards a target no IPv4 route can take, there is no default.
    discovery_towards("[::1]:7356");
    EXPECT_EQ(error_of([&] { handle_invite(session(), std::nullopt, clock_); }),
              "cannot determine this computer's address; turn on connections or enter the address by hand");
    // Still the one row of the first call: the refused call failed before it stored an invitation.
    EXPECT_EQ(invite_rows(), 1);

    // The route address wins over the local network.
    session().connection_state().with([](session::ConnectionState& s) { s.p2p_address = "p2p:route"; });
    // The target is still the IPv6 one that was just refused, so this succeeds only because
    // p2p_address is taken before a local address is worked out.
    EXPECT_EQ(store::read_ticket_str(handle_invite(session(), std::nullopt, clock_).ticket).address, "p2p:route");
}

TEST(HostAddresses, UnspecifiedMulticastAndPortZeroNameNoHost) {
    struct Case {
        std::string text;
        bool host;
    };
    const Case cases[] = {
        {"192.168.1.5:7355", true},  {"0.0.0.0:7355", false},  {"224.0.0.1:7355", false}, {"239.1.2.3:7355", false},
        {"223.255.255.255:1", true}, {"240.0.0.1:7355", true}, {"192.168.1.5:0", false},  {"[::]:7355", false},
        {"[ff02::1]:7355", false},   {"[fe80::1]:7355", true}, {"[::1]:1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(points_to_a_host(parse_socket_address_or(c.text)), c.host);
    }
    // The optional second argument goes in front of the parser's message as context; without it
    // the message stands alone, as in the next check.
    EXPECT_EQ(testing_support::full_error_of([] { parse_socket_address_or("192.168.1.5", "wrapped"); }),
              "wrapped: invalid socket address syntax");
    EXPECT_EQ(testing_support::full_error_of([] { parse_socket_address_or("[::1]7355"); }),
              "invalid socket address syntax");
}

}  // namespace
}  // namespace korvale::handlers
