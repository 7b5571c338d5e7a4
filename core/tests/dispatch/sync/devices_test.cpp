// The device-list requests through the request entry: the address an
// invitation may name while each route runs, the relay setting, revoking by
// name, hiding revoked devices and remembering where a device is reached.
// Every refusal leaves the store as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/encoding.hpp"
#include "base/hash.hpp"
#include "composition/session_services.hpp"
#include "crypto/keys.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/snapshot.hpp"
#include "logbooks/membership.hpp"
#include "network/relay_url.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "store/sync_state.hpp"
#include "support/error_of.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::dispatch {
namespace {

using testing_support::error_of;
using testing_support::full_error_of;

constexpr std::string_view kMustPointHere = "the invitation address must point to this computer";
constexpr std::string_view kInvalidPeer = "invalid peer address";

class DeviceArms : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        b_device_ = sync::testing::found_member_pair(dir_ / "a", dir_ / "b", identities_.store);
        a_ = std::make_shared<composition::HandledSession>(dir_ / "a", identities_.store);
        b_ = std::make_shared<composition::HandledSession>(dir_ / "b", identities_.store);
        store::Store s = session::open_joined_store(*a_);
        a_device_ = store::load_identity(s.connection).device.id;
    }
    void TearDown() override {
        a_->close_logbook_session();
        b_->close_logbook_session();
        set_message_language(0);
    }

    json::Value run(requests::Request request) { return run_request(*a_, std::move(request)); }
    void routes(std::optional<std::string> lan, std::optional<std::string> p2p) {
        a_->connection_state().with([&](session::ConnectionState& s) {
            s.lan_address = std::move(lan);
            s.p2p_address = std::move(p2p);
        });
    }
    std::int64_t count(std::string_view sql) {
        store::Store s = session::open_joined_store(*a_);
        store::Statement st(s.connection, sql);
        st.step();
        return st.integer(0);
    }
    std::optional<std::string> meta(std::string_view key) {
        store::Store s = session::open_joined_store(*a_);
        return store::load_json_text_by_id(s.connection, store::Table::meta, key);
    }
    // The snapshot's entry of the device.
    static handlers::DeviceStatus entry(const json::Value& snapshot, const Uuid& device) {
        for (const auto& d : json::from_value<std::vector<handlers::DeviceStatus>>(*snapshot.find("devices")))
            if (d.device.id == device) return d;
        ADD_FAILURE() << "no entry for " << device.to_string();
        return {};
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    std::shared_ptr<session::Session> a_, b_;
    Uuid a_device_, b_device_;
};

TEST_F(DeviceArms, InviteNamesOnlyAnAddressOfARunningRoute) {
    const std::string route = "p2p:route-of-this-device";
    struct Case {
        std::string name;
        std::optional<std::string> lan, p2p, address;
        std::string expected;  // the ticket's address, or the full error text
    };
    const Case cases[] = {
        {"another port",
         "0.0.0.0:7355",
         {},
         "192.168.1.20:7400",
         "the invitation port differs from the listening port"},
        {"unspecified", "0.0.0.0:7355", {}, "0.0.0.0:7355", std::string(kMustPointHere)},
        {"multicast", "0.0.0.0:7355", {}, "239.1.2.3:7355", std::string(kMustPointHere)},
        {"IPv6 unspecified", "0.0.0.0:7355", {}, "[::]:7355", std::string(kMustPointHere)},
        {"IPv6 multicast", "0.0.0.0:7355", {}, "[ff02::1]:7355", std::string(kMustPointHere)},
        {"port zero", "0.0.0.0:7355", {}, "192.168.1.99:0", std::string(kMustPointHere)},
        {"no port",
         "0.0.0.0:7355",
         {},
         "192.168.1.5",
         "podaj adres IPv4:port lub [IPv6]:port tego komputera: invalid socket address syntax"},
        {"host name",
         "0.0.0.0:7355",
         {},
         "shack.local:7355",
         "podaj adres IPv4:port lub [IPv6]:port tego komputera: invalid socket address syntax"},
        {"another host, same port", "0.0.0.0:7355", {}, "192.168.1.99:7355", "192.168.1.99:7355"},
        {"IPv6 host", "0.0.0.0:7355", {}, "[fd00::5]:7355", "[fd00::5]:7355"},
        {"route, no address", "0.0.0.0:7355", route, {}, route},
        {"route, its address", {}, route, route, route},
        {"route, a socket address", "0.0.0.0:7355", route, "192.168.1.99:7355",
         "the invitation address must be the address of a running p2p endpoint"},
        {"route, another route",
         {},
         route,
         "p2p:other",
         "the invitation address must be the address of a running "
         "p2p endpoint"},
        {"nothing runs, no address",
         {},
         {},
         {},
         "cannot determine this computer's address; turn on connections or enter the address by hand"},
        {"nothing runs, an address", {}, {}, "192.168.1.99:7355", "turn on connections first"},
    };
    std::int64_t issued = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routes(c.lan, c.p2p);
        std::string outcome;
        const std::string error = full_error_of([&] {
            const json::Value reply = run(requests::Invite{c.address});
            const auto ticket = store::read_ticket_str(json::from_value<std::string>(*reply.find("ticket")));
            outcome = ticket.address;
            EXPECT_EQ(json::from_value<std::int64_t>(*reply.find("expires")), ticket.expires);
            EXPECT_EQ(json::from_value<std::string>(*reply.find("fingerprint")),
                      crypto::key_fingerprint(ticket.context.authority));
            // The row stands for the token with the ticket's expiry, unused.
            store::Store s = session::open_joined_store(*a_);
            const auto row = logbooks::invite_row(s, sha256_hex(std::string_view(ticket.token)));
            EXPECT_EQ(row.expires, ticket.expires);
            EXPECT_EQ(row.used_by, std::nullopt);
            ++issued;
        });
        EXPECT_EQ(error == "no error" ? outcome : error, c.expected);
    }
    EXPECT_EQ(count("SELECT count(*) FROM invites"), issued);
}

TEST_F(DeviceArms, TheTicketTextIsPrettyAndReadsBack) {
    routes("0.0.0.0:7355", std::nullopt);
    const json::Value reply = run(requests::Invite{"10.1.2.3:7355"});
    const std::string text = json::from_value<std::string>(*reply.find("ticket"));
    EXPECT_EQ(text.rfind("{\n  \"protocol\": \"korvale/mesh/15\",\n  \"address\": \"10.1.2.3:7355\",\n", 0), 0u)
        << text;
    const store::Ticket ticket = store::read_ticket_str(text);
    const json::Value snapshot = run(requests::Snapshot{});
    EXPECT_EQ(json::from_value<std::string>(*reply.find("fingerprint")),
              json::from_value<std::string>(*snapshot.find("fingerprint")));
    EXPECT_EQ(ticket.server.id, a_device_);
}

TEST_F(DeviceArms, APoisonedConnectionStateRefusesInviteAndCountsAsARunningRoute) {
    try {
        a_->connection_state().with([](session::ConnectionState&) { throw Error("broken"); });
    } catch (const Error&) {
    }
    EXPECT_EQ(error_of([&] { run(requests::Invite{"192.168.1.99:7355"}); }), "listener unavailable");
    EXPECT_EQ(error_of([&] { run(requests::Relay{"https://relay.example/"}); }),
              "the Internet route is already running; a relay change takes effect after restarting the application");
    EXPECT_EQ(count("SELECT count(*) FROM invites"), 0);
    EXPECT_EQ(meta(store::meta_key::relay), std::nullopt);
}

TEST_F(DeviceArms, InviteOnADeviceThatIsNotTheAdministratorStoresNothing) {
    b_->connection_state().with([](session::ConnectionState& s) { s.lan_address = "0.0.0.0:7355"; });
    EXPECT_EQ(error_of([&] { run_request(*b_, requests::Invite{"192.168.1.30:7355"}); }),
              "only collection administrator can issue invitations");
    store::Store s = session::open_joined_store(*b_);
    store::Statement st(s.connection, "SELECT count(*) FROM invites");
    st.step();
    EXPECT_EQ(st.integer(0), 0);
}

TEST_F(DeviceArms, RelayKeepsTheNormalisedUrlAndNeverChangesUnderARunningRoute) {
    struct Case {
        std::optional<std::string> url;
        std::string expected;  // the stored value (JSON text), "absent", or the error
    };
    const Case cases[] = {
        {"  https://Relay.Example.com  ", R"("https://relay.example.com/")"},
        {"http://relay.example.com:80/x", R"("http://relay.example.com/x")"},
        {"", "absent"},
        {"https://relay.example.com:8443", R"("https://relay.example.com:8443/")"},
        {"   ", "absent"},
        {"ftp://relay.example.com", "a relay address must start with https:// or http://"},
        {"https://", "invalid relay address"},
        {std::nullopt, "absent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.value_or("(none)"));
        const std::optional<std::string> before = meta(store::meta_key::relay);
        std::optional<std::string> shown;
        const std::string error = error_of([&] {
            const json::Value reply = run(requests::Relay{c.url});
            shown = json::from_value<std::optional<std::string>>(*reply.find("relay"));
        });
        if (error != "no error") {
            EXPECT_EQ(meta(store::meta_key::relay), before);
            EXPECT_EQ(error, c.expected);
            continue;
        }
        EXPECT_EQ(meta(store::meta_key::relay).value_or("absent"), c.expected);
        EXPECT_EQ(shown ? json::to_compact(*shown) : "absent", c.expected);
    }

    run(requests::Relay{"https://kept.example/"});
    routes(std::nullopt, "p2p:running");
    for (const std::optional<std::string>& url :
         {std::optional<std::string>("https://other.example/"), std::optional<std::string>()}) {
        EXPECT_EQ(error_of([&] { run(requests::Relay{url}); }),
                  "the Internet route is already running; a relay change takes effect after restarting the "
                  "application");
    }
    EXPECT_EQ(meta(store::meta_key::relay), R"("https://kept.example/")");
    EXPECT_EQ(run(requests::Snapshot{}).find("relay_locked")->as_bool(), true);
}

TEST_F(DeviceArms, RevokeTakesTheExactDisplayNameAndOnlyTheAdministratorRevokes) {
    struct Case {
        Uuid device;
        std::string name;
        std::string expected;
    };
    const Case refused[] = {
        {b_device_, "Rig", "the name does not match the device being revoked"},
        {b_device_, "ri g", "the name does not match the device being revoked"},
        {new_uuid_v4(), "rig", "this device does not belong to this log"},
        {a_device_, "shack", "cannot revoke the device's access: cannot revoke current administrator"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(full_error_of([&] { run(requests::Revoke{c.device, c.name}); }), c.expected);
    }
    EXPECT_EQ(full_error_of([&] {
                  run_request(*b_, requests::Revoke{a_device_, "shack"});
              }),
              "cannot revoke the device's access: only collection administrator can revoke");
    EXPECT_EQ(count("SELECT count(*) FROM revocations"), 0);

    const json::Value reply = run(requests::Revoke{b_device_, " \t rig\u00a0"});
    EXPECT_TRUE(entry(reply, b_device_).revoked);
    EXPECT_FALSE(entry(reply, a_device_).revoked);
    EXPECT_EQ(count("SELECT count(*) FROM revocations"), 1);
}

TEST_F(DeviceArms, OnlyARevokedDeviceIsHiddenAndShownAgain) {
    for (bool hide : {true, false}) {
        const std::string error = error_of([&] {
            if (hide)
                run(requests::HideDevice{b_device_});
            else
                run(requests::UnhideDevice{b_device_});
        });
        EXPECT_EQ(error, "only a revoked device can be hidden");
    }
    EXPECT_EQ(meta(store::meta_key::hidden_devices), std::nullopt);

    run(requests::Revoke{b_device_, "rig"});
    const json::Value hidden = run(requests::HideDevice{b_device_});
    EXPECT_TRUE(entry(hidden, b_device_).hidden);
    EXPECT_FALSE(entry(hidden, a_device_).hidden);
    EXPECT_TRUE(entry(run(requests::HideDevice{b_device_}), b_device_).hidden);  // twice is once
    EXPECT_EQ(meta(store::meta_key::hidden_devices), "[\"" + b_device_.to_string() + "\"]");
    EXPECT_FALSE(entry(run(requests::UnhideDevice{b_device_}), b_device_).hidden);
    EXPECT_EQ(meta(store::meta_key::hidden_devices), "[]");
}

TEST_F(DeviceArms, RememberTakesARouteOrTheSocketAddressOfOneHost) {
    const std::string key = crypto::public_key_hex_from_secret(std::string(64, '7'));
    const std::string route = model::format_route_address(model::parse_route_address(
        std::string(model::kRouteScheme) + base64url_encode_nopad(as_bytes(R"({"id":")" + key + R"(","addrs":[]})"))));
    struct Case {
        std::string address;
        std::string expected;  // the full error, or "no error"
    };
    const Case cases[] = {
        {"[::]:7355", std::string(kInvalidPeer)},
        {"192.168.1.5:0", std::string(kInvalidPeer)},
        {"224.0.0.1:7355", std::string(kInvalidPeer)},
        {"192.168.1.5", "podaj adres IP:port lub adres p2p: invalid socket address syntax"},
        {"", "podaj adres IP:port lub adres p2p: invalid socket address syntax"},
        {"p2p:!!", "invalid p2p address"},
        {"192.168.1.5:7355", "no error"},
        {"[fd00::5]:7355", "no error"},
        {route, "no error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<std::string> before = entry(run(requests::Snapshot{}), b_device_).address;
        const std::string error = full_error_of([&] {
            EXPECT_EQ(entry(run(requests::Remember{b_device_, c.address}), b_device_).address, c.address);
        });
        if (c.expected == "invalid p2p address")
            EXPECT_EQ(error.rfind("invalid p2p address: ", 0), 0u) << error;
        else
            EXPECT_EQ(error, c.expected);
        if (error != "no error") {
            EXPECT_EQ(entry(run(requests::Snapshot{}), b_device_).address, before);
        }
    }
    EXPECT_EQ(error_of([&] {
                  run(requests::Remember{new_uuid_v4(), "192.168.1.5:7355"});
              }),
              "unknown peer UUID; synchronize grants first");
}

}  // namespace
}  // namespace korvale::dispatch
