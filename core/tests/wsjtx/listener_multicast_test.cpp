// The listener joined to a multicast group, inside the test's own network
// namespace so that nothing joins or sends on a real network.
#include <gtest/gtest.h>

#include <optional>
#include <string>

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
    // nobody elsewhere logs contacts without the group.
    ASSERT_TRUE(testing_support::run_program({"ip", "address", "add", "10.77.0.1/32", "dev", "lo"}));
    ASSERT_TRUE(sender_->send(Datagram::heartbeat("network", "1").bytes, port, "10.77.0.1"));
    ASSERT_TRUE(sender_->send(Datagram::heartbeat("JTDX", "2.2.159").bytes, port, "127.0.0.1"));
    ASSERT_TRUE(eventually([&] { return first.now().client.has_value(); }));
    EXPECT_EQ(first.now().client, "JTDX");
    EXPECT_EQ(first.notices, 1);

    // Another program on the same group and port, as GridTracker would be;
    // it keeps a logbook of its own.
    logbooks::init_store(dir_.path() / "other", "shack", true, storage_.store);
    Running second;
    start(second, port, "239.255.0.1", "other");
    ASSERT_TRUE(sender_->send(Datagram::heartbeat("WSJT-X", "2.7.0").bytes, port, "239.255.0.1"));
    ASSERT_TRUE(eventually([&] { return first.now().client == "WSJT-X" && second.now().client; }));
    EXPECT_EQ(second.now().version, "2.7.0");
    EXPECT_EQ(first.notices, 2);
    EXPECT_EQ(second.notices, 1);

    // Another group on the same port is not heard.
    ASSERT_TRUE(sender_->send(Datagram::logged(wsjtx_adif("SP9ABC")).bytes, port, "239.255.0.2"));
    ASSERT_TRUE(sender_->send(Datagram::logged(wsjtx_adif("SP9XYZ")).bytes, port, "239.255.0.1"));
    ASSERT_TRUE(eventually([&] { return first.now().logged == 1 && second.now().logged == 1; }));
    EXPECT_EQ(first.now().last, "SP9XYZ \u00B7 20m \u00B7 FT8");
    EXPECT_EQ(first.notices, 3);
    EXPECT_EQ(stored(), 1u);
}

}  // namespace
}  // namespace korvale::wsjtx
