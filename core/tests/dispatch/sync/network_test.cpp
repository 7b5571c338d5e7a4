// The sync preference and route requests through the request entry: what
// each leaves in the stored setting, the listener it starts or stops, the
// network error a failed switch leaves, and the refusals that come before
// anything is bound.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>

#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/routes.hpp"
#include "network/relay_url.hpp"
#include "network/tcp.hpp"
#include "session_network/lan.hpp"
#include "session_network/p2p.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "support/error_of.hpp"
#include "support/scoped_env.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::dispatch {
namespace {

using testing_support::error_of;

// Compared as the whole message, both through error_of and through Error::message, so a change of
// wording in the listener has to be repeated here.
constexpr std::string_view kCannotListen = "cannot turn on LAN; the port is in use or blocked";

class NetworkArms : public testing::SessionTest {
public:
    // Some tests end with a listener still running, so the logbook session is closed before the
    // base fixture takes down its own state.
    void TearDown() override {
        session().close_logbook_session();
        SessionTest::TearDown();
    }

protected:
    // The request is taken by value, so an entry of a const case table can be passed in: the copy
    // is moved on and the table stays whole.
    json::Value run(requests::Request request) { return run_request(session(), std::move(request)); }

    // Reads the raw JSON text through a store of its own, so the expectations below also pin the
    // order of the members and the absence of spaces. Nothing stored gives nullopt.
    std::optional<std::string> stored() {
        store::Store s = open();
        return store::load_json_text_by_id(s.connection, store::Table::meta, store::meta_key::sync_preferences);
    }
    void store_preferences(std::string_view text) {
        store::Store s = open();
        store::put_meta_json(s.connection, store::meta_key::sync_preferences, text);
    }
    // The lambda returns by value, so the caller gets a copy taken inside the guarded access. It
    // is a snapshot: call this again after each request to see what changed.
    session::ConnectionState state() {
        return session().connection_state().with([](session::ConnectionState& s) { return s; });
    }
    // A member missing from the reply reads as nullopt, so an expectation of nullopt does not
    // prove that the reply carries the member at all.
    static std::optional<std::string> text(const json::Value& reply, std::string_view key) {
        const json::Value* value = reply.find(key);
        return value ? json::from_value<std::optional<std::string>>(*value) : std::nullopt;
    }
    static std::uint16_t port_of(const std::string& address) {
        return static_cast<std::uint16_t>(std::stoul(address.substr(address.rfind(':') + 1)));
    }
};

TEST_F(NetworkArms, SetSyncPreferencesStoresTheWholeSettingAsVersionOne) {
    struct Case {
        std::uint64_t retry;
        std::uint8_t version;
        std::string expected;  // the stored text, or the error
    };
    // Both ends of the range are accepted and their neighbours refused: 60 and 3600 pass, 59 and
    // 3601 do not. The last case sends version 5 and still expects version 1 in the store, so the
    // caller's number is not kept.
    const Case cases[] = {
        {59, 1, "retry interval must be between 60 and 3600 seconds"},
        {3601, 1, "retry interval must be between 60 and 3600 seconds"},
        {60, 1,
         R"({"enabled":false,"start_on_launch":true,"lan":false,"internet":true,"retry_seconds":60,"version":1})"},
        {3600, 5,
         R"({"enabled":false,"start_on_launch":true,"lan":false,"internet":true,"retry_seconds":3600,"version":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retry);
        // Each case starts from a bare record, so text left by the case before cannot pass for
        // this one's result. It also ensures that there is a row to dereference below.
        store_preferences(R"({"version":1})");
        const requests::SyncPreferences wanted{.enabled = false,
                                               .start_on_launch = true,
                                               .lan = false,
                                               .internet = true,
                                               .retry_seconds = c.retry,
                                               .version = c.version};
        // A refused interval throws inside run, before the reply is compared, so the comparison of
        // the echoed preferences applies to the two accepted cases.
        const std::string error = error_of([&] {
            const json::Value reply = run(requests::SetSyncPreferences{wanted});
            EXPECT_EQ(json::from_value<requests::SyncPreferences>(*reply.find("sync_preferences")),
                      (requests::SyncPreferences{wanted.enabled, wanted.start_on_launch, wanted.lan, wanted.internet,
                                                 wanted.retry_seconds, 1}));
        });
        // error_of answers "no error" when nothing was thrown; the stored text is then what
        // counts, otherwise the message is.
        EXPECT_EQ(error == "no error" ? *stored() : error, c.expected);
    }
    // No route follows the setting.
    EXPECT_EQ(state().lan_address, std::nullopt);
}

TEST_F(NetworkArms, TheWritersNormaliseTheStoredSettingAndChangeOnlyTheirSwitches) {
    struct Case {
        std::string name;
        std::optional<std::string> before;
        requests::Request request;
        std::string after;
    };
    // What a listen leaves when nothing was stored: the defaults, with retry_seconds 300, and the
    // LAN switch on.
    const std::string defaults_lan =
        R"({"enabled":true,"start_on_launch":false,"lan":true,"internet":false,"retry_seconds":300,"version":1})";
    // In the version 0 records the Internet switch survives a listen if start_on_launch was true,
    // and start_on_launch itself comes out false. Members the old record lacks are filled in, such
    // as enabled true and retry_seconds 300. The version 1 record keeps its start_on_launch and
    // its 120 seconds, and just the two network switches change.
    const Case cases[] = {
        {"nothing stored, listen", std::nullopt, requests::Listen{0}, defaults_lan},
        {"old record, internet without start on launch",
         R"({"enabled":false,"start_on_launch":false,"lan":false,"internet":true,"retry_seconds":90,"version":0})",
         requests::Listen{0},
         R"({"enabled":false,"start_on_launch":false,"lan":true,"internet":false,"retry_seconds":90,"version":1})"},
        {"old record, internet with start on launch",
         R"({"start_on_launch":true,"lan":false,"internet":true,"version":0})", requests::Listen{0},
         R"({"enabled":true,"start_on_launch":false,"lan":true,"internet":true,"retry_seconds":300,"version":1})"},
        {"old record, listen_p2p", R"({"start_on_launch":true,"lan":false,"version":0})", requests::ListenP2p{},
         R"({"enabled":true,"start_on_launch":false,"lan":true,"internet":true,"retry_seconds":300,"version":1})"},
        {"current record, network both off",
         R"({"enabled":true,"start_on_launch":true,"lan":true,"internet":true,"retry_seconds":120,"version":1})",
         requests::Network{false, false},
         R"({"enabled":true,"start_on_launch":true,"lan":false,"internet":false,"retry_seconds":120,"version":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Without this delete the first case would not be sure to begin with nothing stored,
            // and later cases would build on the result of the one before. The braces close this
            // store before the request runs.
            store::Store s = open();
            store::delete_meta(s.connection, store::meta_key::sync_preferences);
        }
        if (c.before) store_preferences(*c.before);
        EXPECT_EQ(error_of([&] { run(c.request); }), "no error");
        EXPECT_EQ(stored(), c.after);
        // A listen leaves a running listener as it is, so the listener is stopped here to make the
        // next case start from none.
        session_network::stop_lan_listener(session());
    }
}

TEST_F(NetworkArms, ListenKeepsTheFirstListenerAndAPortInUseRecordsNothing) {
    // Port 0 lets the system choose a free port, so the test cannot collide with another program.
    // The reply must then name the port really bound, which the next steps rely on.
    const json::Value first = run(requests::Listen{0});
    const std::optional<std::string> address = text(first, "lan_address");
    ASSERT_TRUE(address.has_value());
    EXPECT_TRUE(address->starts_with("0.0.0.0:"));
    // The running listener answers, and a second listen leaves it as it is.
    network::connect_tcp(fmt::format("127.0.0.1:{}", port_of(*address)));
    // The second request asks for another port than the running one, so the unchanged address
    // shows that the request did not rebind the listener.
    EXPECT_EQ(text(run(requests::Listen{static_cast<std::uint16_t>(port_of(*address) + 1)}), "lan_address"), address);

    // A port another socket holds: the message with the system's reason, no
    // address, and the next listen on a free port still starts.
    session_network::stop_lan_listener(session());
    // The holder is bound to the same wildcard address the listener uses, and it lives to the end
    // of the test, so the port stays taken throughout. The last listen succeeds because it asks
    // for port 0.
    const network::Socket holder = network::listen_tcp("0.0.0.0:0");
    const std::uint16_t taken = network::local_port(holder);
    // Caught by hand because the cause is checked as well as the message. FAIL returns from the
    // test and does not throw an Error, so the handler below cannot swallow it.
    try {
        run(requests::Listen{taken});
        FAIL() << "listen on a taken port answered";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), kCannotListen);
        ASSERT_NE(e.cause(), nullptr);
    }
    EXPECT_EQ(state().lan_address, std::nullopt);
    EXPECT_TRUE(text(run(requests::Listen{0}), "lan_address").has_value());
}

TEST_F(NetworkArms, ConnectListensOnTheLanPortAndAnswersItsRefusalWhenTaken) {
    // The port is taken by this test: connect reaches the listener's bind
    // and answers its refusal.
    const network::Socket holder = network::listen_tcp("0.0.0.0:0");
    // A connect request carries no port; it takes the one lan_port reads from this variable.
    // Pointing the variable at the held port makes the bind fail without touching the fixed port
    // of the machine running the test.
    const testing_support::ScopedEnv port("KORVALE_LAN_PORT", std::to_string(network::local_port(holder)));
    EXPECT_EQ(error_of([&] { run(requests::Connect{}); }), kCannotListen);
    // The refused bind does not undo the setting: the defaults with lan on are stored, while the
    // connection state shows no address. The wish to listen and the running listener are thus two
    // separate things.
    EXPECT_EQ(
        stored(),
        R"({"enabled":true,"start_on_launch":false,"lan":true,"internet":false,"retry_seconds":300,"version":1})");
    EXPECT_EQ(state().lan_address, std::nullopt);
}

TEST(LanPort, IsTheFixedPortUnlessTheSettingHoldsAPortNumber) {
    // The setting counts if the whole text is a number from 0 to 65535. So "0" is kept as 0, while
    // 65536, "-1" and "74x" fall back to 7355, as do an empty and an unset variable.
    const struct {
        std::optional<std::string> setting;
        std::uint16_t port;
    } cases[] = {{std::nullopt, 7355}, {"", 7355},      {"0", 0},     {"7400", 7400},
                 {"65535", 65535},     {"65536", 7355}, {"-1", 7355}, {"74x", 7355}};
    for (const auto& c : cases) {
        // What the test program was given comes back after each case.
        const testing_support::ScopedEnv given("KORVALE_LAN_PORT", "");
        ::unsetenv("KORVALE_LAN_PORT");
        // Held in an optional so that the first case can leave the variable unset. It is declared
        // after the outer guard and so destroyed before it, which lets the outer one put back the
        // value from before the test last.
        std::optional<testing_support::ScopedEnv> set;
        if (c.setting) set.emplace("KORVALE_LAN_PORT", *c.setting);
        EXPECT_EQ(session_network::lan_port(), c.port) << c.setting.value_or("(none)");
    }
}

TEST(ConnectRevoked, ARevokedDeviceStartsNoListener) {
    // The expected texts are English, so the language is set for this test and put back to 0 at
    // its end, as there is no fixture to do it.
    set_message_language(1);
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities identities;
    const Uuid b_device = sync::testing::found_member_pair(dir.path() / "a", dir.path() / "b", identities.store);
    auto b = std::make_shared<composition::HandledSession>(dir.path() / "b", identities.store);
    {
        // The revocation is made in a's logbook and reaches b as an imported bundle, so b learns
        // of it from its own store and not from a connection. Both stores are closed at the end of
        // the block, before b handles a request.
        store::Store a = logbooks::open_store(dir.path() / "a", identities.store);
        store::Bundle bundle;
        bundle.revocations.push_back(logbooks::revoke_device(a, b_device));
        store::Store bs = session::open_joined_store(*b);
        logbooks::import_bundle(bs, bundle);
    }
    EXPECT_EQ(error_of([&] { run_request(*b, requests::Connect{}); }), "device revoked");
    // Turning the LAN switch on is refused like a connect: both ways of starting a listener have
    // to check the revocation.
    EXPECT_EQ(error_of([&] { run_request(*b, requests::Network{true, false}); }), "device revoked");
    // The refusal is not just thrown to the caller: it also stays in the connection state as the
    // network error, with no address beside it.
    b->connection_state().with([](session::ConnectionState& s) {
        EXPECT_EQ(s.lan_address, std::nullopt);
        EXPECT_EQ(s.network_error, "device revoked");
    });
    b->close_logbook_session();
    set_message_language(0);
}

TEST_F(NetworkArms, NetworkSwitchesStopWhatIsOffAndRecordWhatFailed) {
    run(requests::Listen{0});
    // Counted after the listen, so the comparison below measures what the switch-off requests
    // announce and not the start of the listener.
    const int before = changes();
    // Both off: the listener stops, the route address goes, the front end is
    // told; a second identical request changes nothing and succeeds.
    session().connection_state().with([](session::ConnectionState& s) { s.p2p_address = "p2p://left-over"; });
    // The first round has a listener and a planted route address to remove; the second finds
    // neither and has to give the same reply without an error.
    for (int round = 0; round < 2; ++round) {
        const json::Value reply = run(requests::Network{false, false});
        EXPECT_EQ(text(reply, "lan_address"), std::nullopt);
        EXPECT_EQ(text(reply, "p2p_address"), std::nullopt);
        EXPECT_EQ(text(reply, "network_error"), std::nullopt);
    }
    EXPECT_GT(changes(), before);

    // Without a relay the Internet route runs direct-only: its address names
    // no relay and only this device's direct addresses.
    const json::Value internet = run(requests::Network{false, true});
    const std::optional<std::string> route = text(internet, "p2p_address");
    ASSERT_TRUE(route.has_value());
    const model::EndpointAddress own = model::parse_route_address(*route);
    EXPECT_FALSE(own.addrs.empty());
    for (const auto& a : own.addrs) EXPECT_TRUE(std::holds_alternative<model::DirectAddress>(a));
    EXPECT_EQ(
        stored(),
        R"({"enabled":true,"start_on_launch":false,"lan":false,"internet":true,"retry_seconds":300,"version":1})");
    // Besides checking the switch-off, this ends the direct-only route, so the next request for
    // the Internet route starts a new one that reads the relay setting stored below.
    EXPECT_EQ(text(run(requests::Network{false, false}), "p2p_address"), std::nullopt);

    // A relay that never answers: its bilingual message stays as the network
    // error, and a later listener start clears it.
    const network::Socket silent = network::listen_tcp("127.0.0.1:0");
    // The socket listens, so the system completes the TCP connection, but nothing ever reads or
    // answers. The route therefore has to give up through its own wait and not through a refused
    // connection.
    const std::string relay = fmt::format("http://127.0.0.1:{}/", network::local_port(silent));
    {
        store::Store s = open();
        logbooks::set_relay_setting(s, relay);
    }
    // The wait is cut to 300 ms to keep the test short. The setup has to be in place before the
    // request that starts the route.
    session_network::P2pSetup setup;
    setup.timings.readiness_wait = std::chrono::milliseconds(300);
    session_network::set_p2p_setup(session(), setup);
    // The text names 30 s although the wait is 300 ms here: the figure is part of the message and
    // does not follow the timing that was set.
    const std::string expected = "Cannot connect to relay " + relay +
                                 " within 30 s. The network may be blocking it, e.g. a mobile carrier's security "
                                 "service. Try another network or set your own relay in Settings → Advanced.";
    EXPECT_EQ(error_of([&] { run(requests::Network{false, true}); }), expected);
    // The thrown message equals the English text, but the recorded one goes on after it, so just
    // its beginning is compared.
    EXPECT_TRUE(state().network_error.value_or("").starts_with(expected));
    const json::Value listening = run(requests::Listen{0});
    EXPECT_TRUE(text(listening, "lan_address").has_value());
    EXPECT_EQ(text(listening, "network_error"), std::nullopt);
}

}  // namespace
}  // namespace korvale::dispatch
