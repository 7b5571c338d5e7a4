// The discovery requests on a real session, inside the test's own network
// namespace: switching the worker, its refusals, the advertisement warning
// and the search for open pairing windows.
#include "handlers/sync/discovery/discovery.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "composition/support/session_fixture.hpp"
#include "discovery/loop.hpp"
#include "discovery/udp.hpp"
#include "session_network/discovery.hpp"
#include "store/replicated.hpp"
#include "store/sync_state.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"
#include "support/network_namespace.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::handlers {
namespace {

using testing_support::error_of;
using testing_support::eventually;
using testing_support::full_error_of;

// The English wording, matching what is written while the message language is 1; language 0 is
// Polish.
const std::string kWarning = "Cannot advertise pairing with Bonjour. Check local network access and the firewall.";

// Counts registrations; the advertisement itself does nothing.
class CountingResponder final : public discovery::PairingResponder {
public:
    // Hands back an advertisement that reports no failure, so tests using this responder do not
    // raise the warning through it.
    std::unique_ptr<discovery::PairingAdvertisement> register_pairing_service(const Uuid&, std::string_view,
                                                                              std::uint16_t) override {
        ++registered;
        struct Nothing final : discovery::PairingAdvertisement {
            bool drain_failed() override { return false; }
        };
        return std::make_unique<Nothing>();
    }
    // Atomic because a registration may come from the discovery worker's thread while the test
    // polls the count.
    std::atomic<int> registered{0};
};

// Fixture for one session whose discovery worker has a counting responder in place of the
// system's. The private network lets the tests use the fixed ports 7355 and 7356 without meeting
// other programs on the machine.
class DiscoveryRequests : public testing::SessionTest {
public:
    void SetUp() override {
        // A returned text is the reason the namespace could not be entered. The skip leaves SetUp
        // at once, so the base class has not yet built a session.
        if (const auto why = testing_support::enter_private_network()) GTEST_SKIP() << *why;
        SessionTest::SetUp();
        session_network::DiscoverySetup setup;
        setup.responder = responder_;
        // The setup is put in place before a test switches discovery on, so the worker starts with
        // the counting responder.
        session().slot<session_network::DiscoveryWorker>().set_setup(setup);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a skip in SetUp, when session_ is still empty.
        // Otherwise the session is closed before the base class takes its surroundings down.
        if (session_) session().close_logbook_session();
        SessionTest::TearDown();
    }

protected:
    // Returns a copy, so a test reads a snapshot outside the lambda; polling has to call this
    // again each time to see the worker's progress.
    session::ConnectionState state() {
        return session().connection_state().with([](session::ConnectionState& s) { return s; });
    }
    // A default thread id stands for no worker, since a running thread never has that id.
    // Comparing ids also shows whether a worker was replaced.
    std::thread::id worker_id() {
        return session().slot<session_network::DiscoveryWorker>().worker.with(
            [](std::optional<session_network::DiscoverySlot>& s) {
                return s ? s->thread.get_id() : std::thread::id();
            });
    }
    // An open pairing window with the listener on 7355.
    void open_window() {
        session().connection_state().with([](session::ConnectionState& s) {
            s.lan_address = "0.0.0.0:7355";
            // The deadline is a point on the steady clock in nanoseconds, here 600 seconds ahead,
            // far longer than a test needs the window open.
            s.pairing_deadline_ns = steady_clock().now_ns() + 600'000'000'000;
        });
    }

    std::shared_ptr<CountingResponder> responder_ = std::make_shared<CountingResponder>();
};

// The worker shows in three places: its slot, the status in the connection state and the running
// flag. Switching off has to clear them together, and stopping the session's workers clears the
// slot and the status as well.
TEST_F(DiscoveryRequests, OnTwiceRunsOneWorkerAndOffClearsTheStatus) {
    switch_discovery(session(), true);
    const std::thread::id first = worker_id();
    switch_discovery(session(), true);
    // The same id means the second request left the first worker running; the next check rules out
    // that both ids are merely the empty one.
    EXPECT_EQ(worker_id(), first);
    EXPECT_NE(first, std::thread::id());
    EXPECT_EQ(state().discovery, (session::DiscoveryStatus{"0.0.0.0:7356", std::nullopt, std::nullopt}));

    switch_discovery(session(), false);
    EXPECT_EQ(worker_id(), std::thread::id());
    EXPECT_EQ(state().discovery, std::nullopt);
    EXPECT_FALSE(session().slot<session_network::DiscoveryWorker>().running->load());
    // A logbook that stops being the active one stops its worker too.
    switch_discovery(session(), true);
    session().stop_session_workers();
    EXPECT_EQ(worker_id(), std::thread::id());
    EXPECT_EQ(state().discovery, std::nullopt);
    // Off when nothing runs succeeds as well.
    switch_discovery(session(), false);
    EXPECT_EQ(state().discovery, std::nullopt);
}

// Both refusals must leave nothing half started: the session outside a collection keeps its
// running flag down, and the one whose port is taken shows no discovery status.
TEST_F(DiscoveryRequests, RefusesALogbookNotJoinedAndAPortInUse) {
    logbooks::init_store(dir_.path() / "lone", "lone", false, identities_.store);
    auto lone = std::make_shared<composition::HandledSession>(dir_.path() / "lone", identities_.store);
    // The full text carries the underlying cause after the refusal. Only the beginning is
    // compared, which leaves the rest of that cause free to vary.
    const std::string refusal = full_error_of([&] { switch_discovery(*lone, true); });
    EXPECT_TRUE(refusal.starts_with(
        "discovery works only after creating or joining a log: device has not joined a collection: "))
        << refusal;
    EXPECT_FALSE(lone->slot<session_network::DiscoveryWorker>().running->load());
    lone->close_logbook_session();

    // The socket is kept in a named variable so the port stays bound during the request below; a
    // temporary would release it at once.
    const network::Socket holder =
        discovery::bind_udp(*discovery::SocketAddress::parse("0.0.0.0:7356"), std::chrono::milliseconds(250));
    EXPECT_EQ(error_of([&] { switch_discovery(session(), true); }),
              "cannot listen for announcements on 0.0.0.0:7356; the port is in use or blocked");
    EXPECT_EQ(state().discovery, std::nullopt);
}

TEST_F(DiscoveryRequests, AnOpenWindowIsAdvertisedAndFoundByTheSearch) {
    open_window();
    switch_discovery(session(), true);
    // Registration happens on the worker's own time, after the switch has returned, so it is
    // waited for.
    EXPECT_TRUE(eventually([&] { return responder_->registered == 1; }));
    EXPECT_EQ(find_pairing(session()), (std::vector<discovery::PairingHost>{{"shack", "127.0.0.1:7355"}}));
    // The invitation offers the listener as the search found it.
    EXPECT_EQ(session_network::lan_pairing_address(session(), *state().lan_address), "127.0.0.1:7355");
    EXPECT_TRUE(eventually([&] { return state().discovery->announced == "127.0.0.1:7355"; }));

    // Removing the deadline alone closes the window to searches; the worker and the listener
    // address stay as they were.
    session().connection_state().with([](session::ConnectionState& s) { s.pairing_deadline_ns.reset(); });
    EXPECT_TRUE(find_pairing(session()).empty());

    // An IPv6 target gives the listener no address to offer.
    session_network::DiscoverySetup v6;
    v6.config.target = "[::1]:7356";
    // The setup is exchanged while the worker started with the earlier one is still on;
    // lan_pairing_address follows the new target.
    session().slot<session_network::DiscoveryWorker>().set_setup(v6);
    EXPECT_EQ(session_network::lan_pairing_address(session(), *state().lan_address), std::nullopt);
}

TEST_F(DiscoveryRequests, WithoutTheMulticastDnsDaemonOnlyTheWarningShows) {
    const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // The value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid after the environment changes.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    // Names a socket path in the test's folder where nothing listens, so reaching the system bus
    // fails. It is set before the worker starts, which is when the responder comes into use.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (dir_.path() / "no-bus").string()).c_str(), 1);
    session().slot<session_network::DiscoveryWorker>().set_setup(
        session_network::DiscoverySetup{});  // the system's responder

    open_window();
    switch_discovery(session(), true);
    // The failed advertisement shows only as a warning: the discovery status stays set and the
    // search still finds the window.
    EXPECT_TRUE(eventually([&] { return state().network_error == kWarning; }));
    EXPECT_TRUE(state().discovery.has_value());
    EXPECT_EQ(find_pairing(session()).size(), 1u);  // probes are still answered
    // The window closing takes the warning away.
    session().connection_state().with([](session::ConnectionState& s) { s.pairing_deadline_ns.reset(); });
    EXPECT_TRUE(eventually([&] { return !state().network_error; }));

    // A variable that was absent is unset again, not set to empty, since the two mean different
    // things to a reader of the environment.
    if (saved)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", saved->c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// Calls the report directly, without a worker, to show that it announces a change only when the
// text changes: two identical warnings add one to the count.
TEST_F(DiscoveryRequests, TheAdvertisementWarningReplacesAndClearsOnlyItself) {
    const int before = changes();
    session_network::report_pairing_advertisement(session(), true);
    session_network::report_pairing_advertisement(session(), true);
    EXPECT_EQ(state().network_error, kWarning);
    EXPECT_EQ(changes(), before + 1);

    // Written in English, it stays when the language is Polish now.
    set_message_language(0);
    // Clearing compares the stored text with the warning in the current language. The English text
    // does not match the Polish one, so it stays until the language is 1 again.
    session_network::report_pairing_advertisement(session(), false);
    EXPECT_EQ(state().network_error, kWarning);
    set_message_language(1);
    session_network::report_pairing_advertisement(session(), false);
    EXPECT_EQ(state().network_error, std::nullopt);

    // An error from elsewhere shares the same field, so clearing the warning must not wipe it.
    session().connection_state().with([](session::ConnectionState& s) { s.network_error = "device revoked"; });
    session_network::report_pairing_advertisement(session(), false);
    EXPECT_EQ(state().network_error, "device revoked");
}

TEST(DiscoveryBetweenSessions, TwoMembersLearnEachOthersAddressAndTheFrontEndIsTold) {
    // The skip comes before the message language is changed, so there is nothing to restore on
    // that path.
    if (const auto why = testing_support::enter_private_network()) GTEST_SKIP() << *why;
    set_message_language(1);
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities identities;
    const Uuid b_device = sync::testing::found_member_pair(dir.path() / "a", dir.path() / "b", identities.store);
    std::atomic<int> a_changes{0};
    // Starts a member with its own ports: bind is where it hears announcements, target where it
    // sends them, and lan the listener it offers. The 250 ms interval replaces the default of 5
    // seconds to keep the wait short.
    auto start = [&](const char* name, const char* bind, const char* target, const char* lan) {
        auto s = std::make_shared<composition::HandledSession>(dir.path() / name, identities.store);
        session_network::DiscoverySetup setup;
        setup.config = {bind, target, std::chrono::milliseconds(250)};
        setup.responder = std::make_shared<CountingResponder>();
        s->slot<session_network::DiscoveryWorker>().set_setup(setup);
        s->connection_state().with([&](session::ConnectionState& c) { c.lan_address = lan; });
        switch_discovery(*s, true);
        return s;
    };
    // Two ports in one namespace stand for two computers.
    auto a = start("a", "0.0.0.0:7356", "255.255.255.255:7357", "0.0.0.0:7001");
    // Installed before b starts, so the callback is in place when b's first announcement reaches
    // a.
    a->install_change_callback([&] { ++a_changes; });
    // The ports cross over: b hears on 7357, where a sends, and sends to 7356, where a hears.
    auto b = start("b", "0.0.0.0:7357", "255.255.255.255:7356", "0.0.0.0:7002");
    auto status = [](session::Session& s) {
        return s.connection_state().with([](session::ConnectionState& c) { return c.discovery; });
    };
    // The front end is told just after the state moves.
    EXPECT_TRUE(eventually([&] { return status(*a)->last_seen && status(*b)->last_seen && a_changes.load() > 0; }));
    EXPECT_EQ(status(*a)->announced, "127.0.0.1:7001");
    EXPECT_EQ(status(*a)->endpoint, "0.0.0.0:7356");
    store::Store as = session::open_joined_store(*a);
    EXPECT_EQ(store::load_table_json(as.connection, store::Table::peers, store::read_peer_str),
              (std::vector<store::Peer>{{b_device, "127.0.0.1:7002"}}));
    a->close_logbook_session();
    b->close_logbook_session();
    EXPECT_FALSE(a->slot<session_network::DiscoveryWorker>().running->load());
    set_message_language(0);
}

TEST(DiscoverySettings, TheEnvironmentCanPointDiscoveryElsewhere) {
    // Cleared first so that values set outside the test cannot pass for the defaults.
    unsetenv("KORVALE_DISCOVERY_BIND");
    unsetenv("KORVALE_DISCOVERY_TARGET");
    const auto defaults = session_network::discovery_config_of_environment();
    EXPECT_EQ(defaults.bind, "0.0.0.0:7356");
    EXPECT_EQ(defaults.target, "255.255.255.255:7356");
    EXPECT_EQ(defaults.interval, std::chrono::seconds(5));
    setenv("KORVALE_DISCOVERY_BIND", "127.0.0.1:0", 1);
    setenv("KORVALE_DISCOVERY_TARGET", "127.0.0.1:17356", 1);
    const auto moved = session_network::discovery_config_of_environment();
    EXPECT_EQ(moved.bind, "127.0.0.1:0");
    EXPECT_EQ(moved.target, "127.0.0.1:17356");
    // The environment belongs to the whole process, so the overrides are removed before later
    // tests read it.
    unsetenv("KORVALE_DISCOVERY_BIND");
    unsetenv("KORVALE_DISCOVERY_TARGET");
}

}  // namespace
}  // namespace korvale::handlers
