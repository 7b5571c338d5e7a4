// The listener joined to a multicast group, inside the test's own network
// namespaces so that nothing joins or sends on a real network: one for this
// computer and, where a second computer on the network is wanted, one for
// it, joined to the first by a virtual cable (a veth pair).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <net/if.h>

#include "base/messages.hpp"
#include "logbooks/store.hpp"
#include "logbooks/support/open_logbook.hpp"
#include "logbooks/view_queries.hpp"
#include "store/presets.hpp"
#include "support/datagrams.hpp"
#include "support/eventually.hpp"
#include "support/network_namespace.hpp"
#include "wsjtx/listener.hpp"

namespace korvale::wsjtx {
namespace {

using testing::Datagram;
using testing::Sender;
using testing::wsjtx_adif;
using testing_support::eventually;

class WsjtxMulticast : public logbooks::testing::OpenLogbook {
protected:
    void SetUp() override {
        if (const auto why = testing_support::enter_private_network()) GTEST_SKIP() << *why;
        // A socket belongs to the namespace it was made in: the sender is
        // made only now, inside.
        sender_.emplace();
        OpenLogbook::SetUp();
        model::Operating op;
        op.station_callsign = "SP5ABC";
        store::save_operating(s().connection, op);
    }

    struct Running {
        Guarded<Status> status{std::string("wsjtx status unavailable")};
        std::atomic<int> notices{0};
        ListenerHandle handle;
        Status now() {
            return status.with([](Status& s) { return s; });
        }
    };

    // Listeners are started in the namespace, so their threads are in it too.
    void start(Running& running, std::uint16_t port, const char* group, const char* book = "book") {
        ListenerContext context;
        context.open_store = [this, book] { return logbooks::open_store(dir_.path() / book, storage_.store); };
        context.notify = [&running] { ++running.notices; };
        running.handle = start_wsjtx_listener({true, port, group}, running.status, std::move(context));
    }
    std::size_t stored() {
        std::size_t n = 0;
        for (const auto& v : logbooks::current_qso_views(s())) n += model::current_qso(v) != nullptr;
        return n;
    }
    std::optional<Sender> sender_;
};

TEST_F(WsjtxMulticast, TwoProgramsOnOneGroupBothHearItAndSoDoesLoopback) {
    Running first;
    start(first, 0, " 239.255.0.1 ");
    const std::uint16_t port = first.handle.port;
    // A program on this machine that sends to 127.0.0.1 is heard beside the
    // group; one that sends to an address the network reaches is not, so
    // nobody elsewhere logs contacts without the group. It is counted, with
    // its sender, so that the operator learns what to set there.
    ASSERT_TRUE(testing_support::run_program({"ip", "address", "add", "10.77.0.1/32", "dev", "lo"}));
    ASSERT_TRUE(sender_->send(Datagram::heartbeat("network", "1").bytes, port, "10.77.0.1"));
    ASSERT_TRUE(sender_->send(Datagram::heartbeat("JTDX", "2.2.159").bytes, port, "127.0.0.1"));
    ASSERT_TRUE(eventually([&] { return first.now().client.has_value(); }));
    EXPECT_EQ(first.now().client, "JTDX");
    EXPECT_EQ(first.now().refused, 1u);
    EXPECT_EQ(first.now().refused_from, "10.77.0.1");
    EXPECT_TRUE(eventually([&] { return first.notices == 2; }));
    // It is this computer's own address, and the status says so.
    EXPECT_TRUE(first.now().refused_local);
    // The same sender again is counted without a notice.
    ASSERT_TRUE(sender_->send(Datagram::heartbeat("network", "1").bytes, port, "10.77.0.1"));
    ASSERT_TRUE(eventually([&] { return first.now().refused == 2; }));
    EXPECT_EQ(first.notices, 2);
    // Set right, the program that was refused is heard from this computer,
    // and the status no longer tells what to set; another program heard
    // meanwhile (JTDX above) did not clear it.
    ASSERT_TRUE(sender_->send(Datagram::heartbeat("network", "1").bytes, port, "127.0.0.1"));
    ASSERT_TRUE(eventually([&] { return first.now().refused == 0; }));
    EXPECT_EQ(first.now().refused_from, std::nullopt);
    EXPECT_FALSE(first.now().refused_local);
    EXPECT_TRUE(eventually([&] { return first.notices == 4; }));
    ASSERT_TRUE(sender_->send(Datagram::heartbeat("JTDX", "2.2.159").bytes, port, "127.0.0.1"));

    // Another program on the same group and port, as GridTracker would be;
    // it keeps a logbook of its own.
    logbooks::init_store(dir_.path() / "other", "shack", true, storage_.store);
    Running second;
    start(second, port, "239.255.0.1", "other");
    ASSERT_TRUE(sender_->send(Datagram::heartbeat("WSJT-X", "2.7.0").bytes, port, "239.255.0.1"));
    ASSERT_TRUE(eventually([&] { return first.now().client == "WSJT-X" && second.now().client; }));
    EXPECT_EQ(second.now().version, "2.7.0");
    EXPECT_TRUE(eventually([&] { return first.notices == 6; }));
    EXPECT_EQ(second.notices, 1);

    // Another group on the same port is not heard.
    ASSERT_TRUE(sender_->send(Datagram::logged(wsjtx_adif("SP9ABC")).bytes, port, "239.255.0.2"));
    ASSERT_TRUE(sender_->send(Datagram::logged(wsjtx_adif("SP9XYZ")).bytes, port, "239.255.0.1"));
    ASSERT_TRUE(eventually([&] { return first.now().logged == 1 && second.now().logged == 1; }));
    EXPECT_EQ(first.now().last, "SP9XYZ \u00B7 20m \u00B7 FT8");
    EXPECT_TRUE(eventually([&] { return first.notices == 7; }));
    EXPECT_EQ(stored(), 1u);
}

// This computer and another on its network, each a namespace of its own;
// the test's thread works in this computer's unless it says otherwise.
class WsjtxOnANetwork : public WsjtxMulticast {
protected:
    static constexpr const char* kGroup = "239.255.0.1";

    void SetUp() override {
        WsjtxMulticast::SetUp();
        if (IsSkipped()) return;
        here_.emplace();
        there_.emplace();
        for (const auto* made : {&*here_, &*there_}) {
            if (made->failure()) GTEST_SKIP() << *made->failure();
        }
        // Loopback without the multicast flag, as most systems bring it up.
        ASSERT_TRUE(here_->run({"ip", "link", "set", "lo", "up"}));
        ASSERT_TRUE(there_->run({"ip", "link", "set", "lo", "up"}));
    }
    void TearDown() override {
        // The listeners' threads are in this computer's namespace; they go
        // before it does.
        for (Running* r : {&listener_, &other_listener_}) r->handle.stop_and_join();
    }

    // The cable between the two computers, plugged in and up: this one is
    // 10.77.1.1, the other 10.77.1.2, and the other sends the group to it.
    void plug_in() {
        ASSERT_TRUE(here_->run({"ip", "link", "add", "name", "wsjtx0", "type", "veth", "peer", "name", "wsjtx1",
                                "netns", there_->path()}));
        ASSERT_TRUE(here_->run({"ip", "address", "add", "10.77.1.1/24", "dev", "wsjtx0"}));
        ASSERT_TRUE(here_->run({"ip", "link", "set", "wsjtx0", "up"}));
        ASSERT_TRUE(there_->run({"ip", "address", "add", "10.77.1.2/24", "dev", "wsjtx1"}));
        ASSERT_TRUE(there_->run({"ip", "link", "set", "wsjtx1", "up"}));
        ASSERT_TRUE(there_->run({"ip", "route", "add", "224.0.0.0/4", "dev", "wsjtx1"}));
    }
    void start_here(Running& running, std::uint16_t port = 0) {
        here_->inside([&] { start(running, port, kGroup); });
    }
    // A program on this computer whose outgoing interface is loopback.
    std::unique_ptr<Sender> local_sender() {
        return here_->inside([] {
            auto sender = std::make_unique<Sender>();
            EXPECT_TRUE(sender->through(if_nametoindex("lo")));
            return sender;
        });
    }
    std::unique_ptr<Sender> remote_sender() {
        return there_->inside([] { return std::make_unique<Sender>(); });
    }

    std::optional<testing_support::NetworkNamespace> here_;
    std::optional<testing_support::NetworkNamespace> there_;
    Running listener_;
    Running other_listener_;
};

// WSJT-X on this computer sends through loopback, on the other computer
// through its network card: both are heard, whether this computer routes
// the group to loopback or, as a computer on a network does, along its
// default route to the network.
TEST_F(WsjtxOnANetwork, BothComputersAreHeardWhicheverWayTheGroupIsRouted) {
    plug_in();
    // The second adds to the first: its route for the group is narrower
    // than the default one.
    const struct {
        const char* routing;
        std::vector<std::vector<std::string>> steps;
    } routings[] = {
        {"the default route to the network, loopback without the multicast flag",
         {{"ip", "route", "add", "default", "via", "10.77.1.254"}}},
        {"the group on loopback",
         {{"ip", "link", "set", "lo", "multicast", "on"}, {"ip", "route", "add", "224.0.0.0/4", "dev", "lo"}}},
    };
    for (const auto& r : routings) {
        SCOPED_TRACE(r.routing);
        for (const auto& step : r.steps) ASSERT_TRUE(here_->run(step));
        Running& running = &r == &routings[0] ? listener_ : other_listener_;
        start_here(running);
        const std::uint16_t port = running.handle.port;
        const std::string here = std::string("SP9H") + (&r == &routings[0] ? "A" : "B");
        const std::string there = std::string("SP9T") + (&r == &routings[0] ? "A" : "B");
        ASSERT_TRUE(local_sender()->send(Datagram::logged(wsjtx_adif(here)).bytes, port, kGroup));
        ASSERT_TRUE(eventually([&] { return running.now().logged == 1; }));
        ASSERT_TRUE(remote_sender()->send(Datagram::logged(wsjtx_adif(there)).bytes, port, kGroup));
        ASSERT_TRUE(eventually([&] { return running.now().logged == 2; }));

        // Sent to this computer's own address instead, it is refused, and
        // the status names the sender.
        ASSERT_TRUE(remote_sender()->send(Datagram::heartbeat("WSJT-X", "2.6.1").bytes, port, "10.77.1.1"));
        ASSERT_TRUE(eventually([&] { return running.now().refused == 1; }));
        EXPECT_EQ(running.now().refused_from, "10.77.1.2");
        EXPECT_FALSE(running.now().refused_local);
        EXPECT_EQ(running.now().client, "WSJT-X");
        EXPECT_EQ(running.now().version, std::nullopt);
        // Set right there, it is heard through the group, and the line that
        // told what to set there goes.
        ASSERT_TRUE(remote_sender()->send(Datagram::heartbeat("WSJT-X", "2.6.1").bytes, port, kGroup));
        ASSERT_TRUE(eventually([&] { return running.now().refused == 0; }));
        EXPECT_EQ(running.now().refused_from, std::nullopt);
        EXPECT_EQ(running.now().version, "2.6.1");

        // WSJT-X on this computer sending out of loopback and its network
        // card at once is heard twice: one contact, no duplicate told.
        const std::string both = std::string("SP9D") + (&r == &routings[0] ? "A" : "B");
        const Bytes twice = Datagram::logged(wsjtx_adif(both)).bytes;
        const auto card = here_->inside([] {
            auto sender = std::make_unique<Sender>();
            EXPECT_TRUE(sender->through(if_nametoindex("wsjtx0")));
            return sender;
        });
        ASSERT_TRUE(local_sender()->send(twice, port, kGroup));
        ASSERT_TRUE(card->send(twice, port, kGroup));
        ASSERT_TRUE(eventually([&] { return running.now().logged == 3; }));
        // A beat through the card after the second copy: once it is heard,
        // the copy was read before it.
        ASSERT_TRUE(card->send(Datagram::heartbeat("after", "1").bytes, port, kGroup));
        ASSERT_TRUE(eventually([&] { return running.now().client == "after"; }));
        EXPECT_EQ(running.now().duplicates, 0u);
        running.handle.stop_and_join();
    }
    EXPECT_EQ(stored(), 6u);
}

// A computer whose listener starts before its network is up (no interface
// but loopback, no route for the group) hears 127.0.0.1 at once, and the
// group from the network as soon as the network comes.
TEST_F(WsjtxOnANetwork, AListenerStartedBeforeTheNetworkJoinsTheGroupWhenItComes) {
    start_here(listener_);
    const std::uint16_t port = listener_.handle.port;
    const auto local = here_->inside([] { return std::make_unique<Sender>(); });
    ASSERT_TRUE(local->send(Datagram::heartbeat("local", "1").bytes, port));
    ASSERT_TRUE(eventually([&] { return listener_.now().client == "local"; }));

    plug_in();
    const auto remote = remote_sender();
    // Until the listener has seen the new interface the group does not
    // reach it, so the beat is sent until it is heard.
    ASSERT_TRUE(eventually([&] {
        remote->send(Datagram::heartbeat("remote", "2").bytes, port, kGroup);
        return listener_.now().client == "remote";
    }));
    ASSERT_TRUE(remote->send(Datagram::logged(wsjtx_adif("SP9XYZ"), "remote").bytes, port, kGroup));
    ASSERT_TRUE(eventually([&] { return listener_.now().logged == 1; }));
    EXPECT_EQ(listener_.now().error, std::nullopt);
}

// A computer with more interfaces up than one socket may join the group on
// (containers' virtual links, whose other ends stay down) hears the group through a network card that
// comes up after them all; where the group cannot be joined the status
// says on which interfaces, and the message goes once they are joined.
TEST_F(WsjtxOnANetwork, TheGroupIsHeardOnACardThatComesAfterManyInterfaces) {
    for (int i = 0; i < 25; ++i) {
        const std::string name = "virt" + std::to_string(i);
        ASSERT_TRUE(
            here_->run({"ip", "link", "add", name, "type", "veth", "peer", "name", "peer" + std::to_string(i)}));
        ASSERT_TRUE(here_->run({"ip", "link", "set", name, "up"}));
    }
    start_here(listener_);
    const std::uint16_t port = listener_.handle.port;
    plug_in();
    const auto remote = remote_sender();
    ASSERT_TRUE(eventually([&] {
        remote->send(Datagram::heartbeat("remote", "2").bytes, port, kGroup);
        return listener_.now().client == "remote";
    }));
    ASSERT_TRUE(remote->send(Datagram::logged(wsjtx_adif("SP9XYZ"), "remote").bytes, port, kGroup));
    ASSERT_TRUE(eventually([&] { return listener_.now().logged == 1; }));
    EXPECT_EQ(listener_.now().not_joined, std::nullopt);
    EXPECT_EQ(listener_.now().duplicates, 0u);
    listener_.handle.stop_and_join();

    // No socket may hold a membership: every interface is told, and once
    // the system allows them again they are joined and the message goes.
    ASSERT_TRUE(here_->run({"sysctl", "-q", "-w", "net.ipv4.igmp_max_memberships=0"}));
    Running refused;
    start_here(refused);
    ASSERT_TRUE(eventually([&] { return refused.now().not_joined.has_value(); }));
    set_message_language(1);
    const std::string told = refused.now().not_joined->text();
    set_message_language(0);
    EXPECT_NE(told.find("cannot join the group 239.255.0.1 on the interfaces lo, virt0, "), std::string::npos) << told;
    EXPECT_NE(told.find(", wsjtx0, so nothing that comes through them is heard: "), std::string::npos) << told;
    ASSERT_TRUE(here_->run({"sysctl", "-q", "-w", "net.ipv4.igmp_max_memberships=20"}));
    ASSERT_TRUE(eventually([&] { return !refused.now().not_joined.has_value(); }));
    ASSERT_TRUE(eventually([&] {
        remote->send(Datagram::heartbeat("again", "3").bytes, refused.handle.port, kGroup);
        return refused.now().client == "again";
    }));
    refused.handle.stop_and_join();
}

}  // namespace
}  // namespace korvale::wsjtx
