// The sync request over real loopback TCP: a device synced through the
// other's LAN listener, the routes that are switched off, the outcome of a
// device that cannot be reached, and one sync at a time.
#include "handlers/sync/sync.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "base/messages.hpp"
#include "composition/session_services.hpp"
#include "handlers/sync/routes.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "network/support/loopback_transport.hpp"
#include "requests/arguments.hpp"
#include "session_network/answering_slots.hpp"
#include "session_network/lan.hpp"
#include "session_network/p2p.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "sync/peers.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::handlers {
namespace {

using testing_support::error_of;

// Compared character by character, curly quotes included; the tests append the sentence about the
// switched-off local network where it applies.
constexpr std::string_view kRouteUnknown =
    "This device's Internet route is not known yet. Sync it once on the same network with the Internet on on both "
    "computers, or paste its address in “Connection details”.";

// Two devices of one logbook, each with its own folder and session in this process: a runs the
// sync request and b answers. A test picks the route through the address it records for b and the
// preferences it stores for a.
class SyncRequest : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        // Both stores must exist before the sessions are opened on their folders. The returned id
        // is b's, the key under which a files its outcomes.
        b_device_ = sync::testing::found_member_pair(dir_ / "a", dir_ / "b", storage_.store);
        a_ = std::make_shared<composition::HandledSession>(dir_ / "a", storage_.store);
        b_ = std::make_shared<composition::HandledSession>(dir_ / "b", storage_.store);
    }
    void TearDown() override {
        a_->close_logbook_session();
        b_->close_logbook_session();
        // Sessions answering for b may outlive the close, so they are waited for before the folder
        // and the identities they use are destroyed.
        settled(*b_);
        set_message_language(0);
    }

    // Waits until the answering sessions of `s` have ended.
    static void settled(session::Session& s) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Each answering session holds a slot until it ends, so zero taken slots means none is
        // running. A timeout fails the test but returns only from this function; the caller
        // carries on.
        while (s.slot<session_network::AnsweringSlots>().taken() != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "sessions still running";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Opens the store for this call only, so the hash covers what is stored at that moment.
    std::string hash_of(session::Session& s) {
        store::Store st = session::open_joined_store(s);
        return logbooks::sync_state_hash(st);
    }
    // Written to a's store only: a is the side that dials, and b needs no address for a.
    void remember_b(const std::string& address) {
        store::Store a = session::open_joined_store(*a_);
        sync::record_peer(a, store::Peer{b_device_, address});
    }
    // Version 1 matters: in the older format a false "lan" value is not taken as a switch, and the
    // local network would stay on.
    void set_preferences(bool lan, bool internet) {
        store::Store a = session::open_joined_store(*a_);
        store::put_meta_json(a.connection, store::meta_key::sync_preferences,
                             requests::sync_preferences_to_text({.lan = lan, .internet = internet, .version = 1}));
    }
    // Empty means that no outcome was ever recorded for b, which differs from a recorded failure.
    // The status is copied out, so it can be inspected after with() returns.
    std::optional<session::PeerSyncStatus> status_of_b() {
        return a_->connection_state().with([&](session::ConnectionState& s) -> std::optional<session::PeerSyncStatus> {
            const auto found = s.sync_outcomes.find(b_device_);
            if (found == s.sync_outcomes.end()) return std::nullopt;
            return found->second;
        });
    }

    // Declared before the sessions and so destroyed after them; the sessions work in this folder
    // and with this identity store.
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    std::shared_ptr<session::Session> a_, b_;
    Uuid b_device_;
};

TEST_F(SyncRequest, SyncsThroughTheListenerToEqualHashes) {
    session_network::start_lan_listener(b_, 0);
    const std::string bound = b_->connection_state().with([](session::ConnectionState& s) { return *s.lan_address; });
    // Keeps only the port the system chose and dials it on loopback, since the address a listener
    // is bound to need not be one that can be dialled.
    remember_b("127.0.0.1" + bound.substr(bound.rfind(':')));

    const auto outcomes = handle_sync(*a_);
    // The request returns when a's side is done, while b may still be finishing its own; reading
    // b's hash earlier could catch it halfway.
    settled(*b_);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], (SyncOutcome{b_device_, true, std::nullopt}));
    EXPECT_EQ(hash_of(*a_), hash_of(*b_));
    ASSERT_TRUE(status_of_b().has_value());
    EXPECT_TRUE(status_of_b()->ok);
    // A missing error is written as null, not left out. The doubled braces are fmt's escape for
    // single ones.
    EXPECT_EQ(json::to_compact(outcomes[0]),
              fmt::format(R"({{"device":"{}","ok":true,"error":null}})", b_device_.to_string()));
}

// The same round over the peer-to-peer endpoints of both sessions, on the
// loopback transport: b's Internet route answers, a dials b's route address.
TEST_F(SyncRequest, SyncsOverThePeerToPeerEndpoint) {
    // Both sessions get their transport from the same network object, which is how a finds b. The
    // setup comes before the listener starts, so that b's endpoint is made on this transport.
    auto net = network::testing::LoopbackNetwork::create();
    for (const auto& s : {a_, b_}) session_network::set_p2p_setup(*s, {net->factory(), {}});
    start_internet_listener(*b_);
    const std::string route = b_->connection_state().with([](session::ConnectionState& s) { return *s.p2p_address; });
    remember_b(route);
    // With the local network off, a success can only have come over the Internet route.
    set_preferences(false, true);

    const auto outcomes = handle_sync(*a_);
    settled(*b_);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], (SyncOutcome{b_device_, true, std::nullopt}));
    EXPECT_EQ(hash_of(*a_), hash_of(*b_));
    // Closing b's route clears its address; a's next round fails on its own.
    session_network::close_session_endpoint(*b_);
    EXPECT_FALSE(b_->connection_state().with([](session::ConnectionState& s) { return s.p2p_address.has_value(); }));
    // The route is still recorded at a, so b is dialled again. The failure comes back as b's
    // outcome; the request itself does not throw.
    const auto later = handle_sync(*a_);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_FALSE(later[0].ok);
    EXPECT_NE(later[0].error.value_or("").find("p2p connect failed: no path to the endpoint"), std::string::npos)
        << later[0].error.value_or("");
}

TEST_F(SyncRequest, RoutesSwitchedOffNeverDial) {
    // A logbook with no other device: nothing to say, even with both routes off.
    { logbooks::init_store(dir_ / "alone", "solo", true, storage_.store); }
    composition::HandledSession alone(dir_ / "alone", storage_.store);
    {
        store::Store s = session::open_joined_store(alone);
        store::put_meta_json(s.connection, store::meta_key::sync_preferences, R"({"lan":false,"version":1})");
    }
    // "no error" is what error_of gives when nothing was thrown, so this checks both that the
    // request passes and that its list is empty.
    EXPECT_EQ(error_of([&] { EXPECT_TRUE(handle_sync(alone).empty()); }), "no error");

    set_preferences(false, false);
    remember_b("192.168.1.20:7355");
    // With both routes off the whole request is refused before any device is tried, which is why b
    // has no status afterwards.
    EXPECT_EQ(error_of([&] { handle_sync(*a_); }),
              "The network is off. Turn on the local network or the Internet in Settings.");
    EXPECT_EQ(status_of_b(), std::nullopt);

    // The Internet is on but b has only a local address, so neither route can be used. This time
    // the request succeeds, and the reason is both returned and recorded as b's status.
    set_preferences(false, true);
    const std::string why = std::string(kRouteUnknown) + " The local network is off in Settings.";
    EXPECT_EQ(handle_sync(*a_), (std::vector<SyncOutcome>{{b_device_, false, why}}));
    ASSERT_TRUE(status_of_b().has_value());
    EXPECT_FALSE(status_of_b()->ok);
    EXPECT_EQ(status_of_b()->error, why);
}

TEST_F(SyncRequest, OneSyncAtATime) {
    // The test's own thread holds the lock during the request, so a request that waited for it
    // would hang here instead of failing.
    auto held = a_->try_connection_lock();
    ASSERT_TRUE(held.owns_lock());
    EXPECT_EQ(error_of([&] { handle_sync(*a_); }), "another connection is in progress; try again");
}

TEST(InternetRouteUnknownMessage, NamesEveryRouteThatIsOff) {
    set_message_language(1);
    const std::string route = "p2p://" + std::string(64, 'a');
    struct Case {
        std::vector<std::string> addresses;
        bool lan, internet;
        std::string expected;
    };
    // The first row names both the unknown route and the switch that blocks the one known address.
    // In the second the route is known, so only the Internet switch is to blame. With no address
    // at all, the advice about finding the route is given only while the Internet is on.
    const Case cases[] = {
        {{"192.168.1.20:7355"}, false, true, std::string(kRouteUnknown) + " The local network is off in Settings."},
        {{route}, true, false, "The Internet is off in Settings."},
        {{}, true, true, std::string(kRouteUnknown)},
        {{}, true, false, "No known address for this device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(internet_route_unknown_message(c.addresses, c.lan, c.internet), c.expected);
    }
    // There is no fixture here to restore the language, so the test does it for those that follow.
    set_message_language(0);
}

}  // namespace
}  // namespace korvale::handlers
