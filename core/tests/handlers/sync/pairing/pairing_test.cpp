// The pairing requests on one session: who may open the window, a new
// code and count at every opening, the operator's answer and closing with a
// device waiting, and the refusals of request_pairing and join before any
// connection is made.
#include "handlers/sync/pairing/pairing.hpp"

#include <gtest/gtest.h>

#include "composition/session_services.hpp"
#include "composition/support/session_fixture.hpp"
#include "logbooks/store.hpp"
#include "pairing/code.hpp"
#include "pairing/ticket.hpp"
#include "session_network/lan.hpp"
#include "support/error_of.hpp"

namespace korvale::handlers {
namespace {

using testing_support::error_of;

// Runs the requests against the base fixture's session, which can admit others, and against a
// second one from unjoined() for the joining side. Most tests set fields of the connection state
// by hand, so a waiting device or a running attempt needs no real peer.
class PairingRequests : public testing::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        session_network::start_lan_listener(session_, 0);  // so opening binds no fixed port
    }
    void TearDown() override {
        // The reverse of SetUp: the session and its listener are closed while what the base
        // fixture set up is still there.
        session_->close_logbook_session();
        SessionTest::TearDown();
    }
    // Runs f on the connection state and returns its result by value, so a code read here stays
    // valid after a later opening replaces it. Lambdas that only assign end in ", 0" to return a
    // plain int instead of a copy of what they stored.
    template <class F>
    auto state(F f) {
        return session().connection_state().with([&](session::ConnectionState& s) { return f(s); });
    }
    // A session on a logbook that has not joined any collection.
    std::shared_ptr<composition::HandledSession> unjoined() {
        // The folder name is fixed, so a test calls this at most once.
        logbooks::init_store(dir_.path() / "rig", "rig", false, identities_.store);
        return std::make_shared<composition::HandledSession>(dir_.path() / "rig", identities_.store);
    }
};

TEST_F(PairingRequests, OpeningDrawsAFreshCodeAndResetsTheAttempts) {
    open_pairing(session());
    const auto first = state([](auto& s) { return *s.pairing_code; });
    EXPECT_TRUE(pairing::is_pairing_code(first));
    // Pretends three failures, so the 0 expected after the second opening shows a reset and not a
    // count that never moved.
    state([](auto& s) { return s.failed_pairing_attempts = 3; });
    open_pairing(session());
    const auto second = state([](auto& s) { return *s.pairing_code; });
    EXPECT_TRUE(pairing::is_pairing_code(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(state([](auto& s) { return s.failed_pairing_attempts; }), 0u);

    // With a device waiting, opening is refused before the state changes: the code must still be
    // the second one.
    state([](auto& s) { return s.pending_pairing = pairing::PendingPairing{}, 0; });
    EXPECT_EQ(error_of([&] { open_pairing(session()); }), "answer the device's request first");
    EXPECT_EQ(state([](auto& s) { return *s.pairing_code; }), second);

    auto other = unjoined();
    EXPECT_EQ(error_of([&] { open_pairing(*other); }), "only the device holding the collection key can admit others");
}

TEST_F(PairingRequests, AnsweringAndClosingReachTheWaitingDevice) {
    // With no reply object in the state there is nobody to pass the answer to, and the operator
    // gets an error.
    EXPECT_EQ(error_of([&] { answer_pairing(session(), true); }), "there is no device waiting for an answer");

    auto reply = std::make_shared<pairing::PairingReply>();
    state([&](auto& s) { return s.pairing_reply = reply, 0; });
    answer_pairing(session(), true);
    // A zero wait does not block, so the answer must already be there when answer_pairing returns.
    EXPECT_EQ(reply->wait_for(std::chrono::milliseconds(0)), true);

    auto gone = std::make_shared<pairing::PairingReply>();
    // The device gives up before the operator decides. An answer given after that has to surface
    // as an error, or the operator would believe the device was admitted.
    gone->stop_listening();
    state([&](auto& s) { return s.pairing_reply = gone, 0; });
    EXPECT_EQ(error_of([&] { answer_pairing(session(), true); }), "the other device stopped waiting");

    open_pairing(session());
    auto waiting = std::make_shared<pairing::PairingReply>();
    state([&](auto& s) { return s.pairing_reply = waiting, 0; });
    close_pairing(session());
    // Closing the window answers a waiting device with false, so it gets a refusal at once and is
    // not left waiting.
    EXPECT_EQ(waiting->wait_for(std::chrono::milliseconds(0)), false);
    EXPECT_FALSE(state([](auto& s) { return s.pairing_code || s.pairing_deadline_ns || s.pairing_reply; }));
}

TEST_F(PairingRequests, TheOwnAddressIsTheOneThatReachesThePeer) {
    const std::string bound = state([](auto& s) { return *s.lan_address; });
    // Keeps the colon: a bound address ending in ":40123" gives ":40123", ready to append to a
    // host. The number differs between runs because SetUp asked for port 0.
    const std::string port = bound.substr(bound.rfind(':'));
    // The result joins the local address that faces the peer to this session's own listening port;
    // the peer's 7355 must not appear in it.
    EXPECT_EQ(own_pairing_address(session(), "127.0.0.1:7355"), "127.0.0.1" + port);
    // Two multicast addresses, a host name and an address without a port: none gives a local
    // address to offer, and the result is empty, not an error.
    for (const char* none : {"239.1.2.3:7355", "[ff02::1]:7355", "example.org:7355", "127.0.0.1"})
        EXPECT_EQ(own_pairing_address(session(), none), std::nullopt) << none;
    // Once the Internet route is known it wins, even for a peer on loopback that the listener's
    // address would reach.
    state([](auto& s) { return s.p2p_address = "p2p:route", 0; });
    EXPECT_EQ(own_pairing_address(session(), "127.0.0.1:7355"), "p2p:route");
}

TEST_F(PairingRequests, RequestPairingRefusesBeforeAnyThreadStarts) {
    // A member device is refused whatever the code.
    EXPECT_EQ(error_of([&] { request_code_pairing(session(), "127.0.0.1:7355", "12"); }),
              "the device already belongs to the log");

    auto rig = unjoined();
    // The codes are one digit short, one digit long, and the right length with a letter in it. The
    // address rows carry a well-formed code, so only the address can be the cause; 1025 characters
    // is one past the limit.
    const struct {
        std::string address, code, error;
    } cases[] = {
        {"127.0.0.1:7355", "1234567", "the code must have 8 digits"},
        {"127.0.0.1:7355", "123456789", "the code must have 8 digits"},
        {"127.0.0.1:7355", "1234567a", "the code must have 8 digits"},
        {std::string(1025, 'a'), "12345678", "peer address must be printable and at most 1024 characters"},
        {"127.0.0.1:\t7355", "12345678", "peer address must be printable and at most 1024 characters"},
        {"p2p:not-a-route", "12345678", "This is not a valid korvale invitation. Copy it again in full."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of([&] { request_code_pairing(*rig, c.address, c.code); }), c.error) << c.address;

    // Marks an attempt as running by hand; the request that follows is valid in itself, so only
    // this mark can refuse it.
    rig->connection_state().with([](auto& s) { return s.asking = pairing::PairingAsking::connecting, 0; });
    EXPECT_EQ(error_of([&] { request_code_pairing(*rig, "127.0.0.1:7355", "12345678"); }),
              "pairing is already in progress");
    // Refusals leave the state usable.
    EXPECT_TRUE(rig->connection_state().with([](auto& s) { return s.asking.has_value(); }));
    rig->close_logbook_session();
}

TEST_F(PairingRequests, JoinRefusesLargeOrUnreadableTicketsAndWaitsForNoSync) {
    auto rig = unjoined();
    // 16385 bytes is one more than 16 KiB. Spaces are no JSON either, so this message shows that
    // the size is checked before parsing.
    EXPECT_EQ(error_of([&] { join_with_ticket(*rig, std::string(16385, ' '), "x"); }), "invitation too large");
    EXPECT_EQ(error_of([&] { join_with_ticket(*rig, "not json", "x"); }), "invalid JSON invitation");
    // The same refusal in the other message language; English has to be back before the next
    // expected text.
    set_message_language(0);
    EXPECT_EQ(error_of([&] { join_with_ticket(*rig, "{}", "x"); }), "nieprawidłowe zaproszenie JSON");
    set_message_language(1);

    store::Store s = open();
    pairing::Ticket ticket = pairing::issue_invitation(s, "127.0.0.1:1", pairing::kInviteLifetime);
    // Stands in for a running connection. The ticket is well formed, so reading it succeeds and
    // the join stops at the lock: it fails at once instead of waiting, and before the wrong
    // fingerprint "x" is reported.
    auto held = rig->try_connection_lock();
    EXPECT_EQ(error_of([&] { join_with_ticket(*rig, pairing::write_ticket(ticket), "x"); }),
              "another connection is in progress; try again");
    held.unlock();
    // A lifetime outside 1..3600 is refused; the edges pass.
    EXPECT_EQ(error_of([&] { pairing::issue_invitation(s, "127.0.0.1:1", 0); }),
              "invitation lifetime must be 1..3600 seconds");
    EXPECT_EQ(error_of([&] { pairing::issue_invitation(s, "127.0.0.1:1", 3601); }),
              "invitation lifetime must be 1..3600 seconds");
    EXPECT_NO_THROW(pairing::issue_invitation(s, "127.0.0.1:1", 1));
    EXPECT_NO_THROW(pairing::issue_invitation(s, "127.0.0.1:1", 3600));
    rig->close_logbook_session();
}

}  // namespace
}  // namespace korvale::handlers
