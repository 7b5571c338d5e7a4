// The discovery worker on real UDP sockets, inside the test's own network
// namespace: nothing it broadcasts leaves the machine.
#include "discovery/loop.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <array>
#include <thread>

#include "discovery/announcement.hpp"
#include "discovery/datagrams.hpp"
#include "discovery/find_pairing.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "store/authorize.hpp"
#include "store/bundle.hpp"
#include "store/replicated.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "store/sync_state.hpp"
#include "support/fake_host.hpp"
#include "support/network_namespace.hpp"
#include "support/samples.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::discovery {
namespace {

using testing::address;
using testing::FakeHost;
using testing::FakeResponder;
using testing::kNow;

// A worker on its own thread until the test ends.
class RunningLoop {
public:
    // The worker arrives without its flags, so both are set before the thread starts; running_
    // stays shared so that the destructor can reach the loop. The lambda is mutable because it
    // moves its captured worker on.
    explicit RunningLoop(DiscoveryWorker worker) {
        worker.running = running_;
        worker.shutdown = std::make_shared<std::atomic<bool>>(false);
        thread_ = std::thread([w = std::move(worker)]() mutable { discovery_loop(std::move(w)); });
    }
    // Clearing the flag asks the loop to return, and join waits until it has; destroying a
    // joinable std::thread would call std::terminate. Declare a RunningLoop after the objects its
    // worker points to, so that the thread is gone before they are.
    ~RunningLoop() {
        running_->store(false);
        thread_.join();
    }
    RunningLoop(const RunningLoop&) = delete;
    RunningLoop& operator=(const RunningLoop&) = delete;

private:
    std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(true);
    std::thread thread_;
};

class DiscoveryLoopTest : public testing_support::PrivateNetworkTest {
protected:
    void SetUp() override {
        PrivateNetworkTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself before it founds the two logbooks.
        if (IsSkipped()) return;
        b_device_ = sync::testing::found_member_pair(folder("a"), folder("b"), identities_.store);
    }

    std::filesystem::path folder(const char* name) const { return dir_.path() / name; }
    store::Store open(const char* name) { return logbooks::open_store(folder(name), identities_.store); }
    Uuid device_of(const char* name) {
        store::Store s = open(name);
        return store::load_identity(s.connection).device.id;
    }
    std::vector<store::Peer> peers_of(const char* name) {
        store::Store s = open(name);
        return store::load_table_json(s.connection, store::Table::peers, store::read_peer_str);
    }

    // The socket is bound to bind and the worker sends to target. running and shutdown are left
    // for RunningLoop or the test to set before discovery_loop is called. The worker holds plain
    // pointers to clock_ and monotonic, so both must outlive the loop.
    DiscoveryWorker worker(const char* name, std::string_view bind, std::string_view target,
                           const std::shared_ptr<FakeHost>& host, const MonotonicClock& monotonic = steady_clock()) {
        DiscoveryWorker w;
        w.interval = std::chrono::milliseconds(250);
        w.target = address(target);
        w.store = open(name);
        w.socket = bind_udp(address(bind), kDiscoveryReceiveTimeout);
        w.host = host;
        w.lifetime = announcement_lifetime(w.interval);
        w.responder = responder_;
        w.clock = &clock_;
        w.monotonic = &monotonic;
        return w;
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    Uuid b_device_;
    // Stands still at kNow, so a test can compare the time of a sighting exactly.
    FixedClock clock_{UtcTime{kNow, 0}};
    std::shared_ptr<FakeResponder> responder_ = std::make_shared<FakeResponder>();
};

TEST_F(DiscoveryLoopTest, TwoMembersLearnEachOthersAddressFromTheirBroadcasts) {
    // Two ports in one namespace stand for two computers on one network.
    auto host_a = std::make_shared<FakeHost>();
    auto host_b = std::make_shared<FakeHost>();
    host_a->change([](auto& s) { s.lan_address = "0.0.0.0:7001"; });
    host_b->change([](auto& s) { s.lan_address = "127.0.0.1:7002"; });
    // The ports are crossed: a listens on 7356 and sends to 7357, where b listens, and b does the
    // reverse. So neither receives its own broadcasts.
    RunningLoop a(worker("a", "0.0.0.0:7356", "255.255.255.255:7357", host_a));
    RunningLoop b(worker("b", "0.0.0.0:7357", "255.255.255.255:7356", host_b));

    ASSERT_TRUE(host_a->wait([](auto& s) { return s.last_seen.has_value(); }));
    ASSERT_TRUE(host_b->wait([](auto& s) { return s.last_seen.has_value(); }));
    EXPECT_EQ(host_a->state().announced, "127.0.0.1:7001");  // the listener's 0.0.0.0 made dialable
    EXPECT_EQ(host_b->state().last_seen, kNow);
    // The rows are read as soon as last_seen is set, so these checks count on the peer being
    // stored before the host is told of it.
    EXPECT_EQ(peers_of("b"), (std::vector<store::Peer>{{device_of("a"), "127.0.0.1:7001"}}));
    EXPECT_EQ(peers_of("a"), (std::vector<store::Peer>{{b_device_, "127.0.0.1:7002"}}));
    EXPECT_EQ(host_a->state().network_error, std::nullopt);
}

TEST_F(DiscoveryLoopTest, WithoutAListenerNothingIsAnnouncedAndAStandingFailureClears) {
    auto host = std::make_shared<FakeHost>();
    // The session starts with an address and an error still standing but no lan_address. The error
    // goes only if the loop withdraws this same message, since FakeHost compares the text.
    host->change([](auto& s) {
        s.announced = "127.0.0.1:7001";
        s.network_error = tr(kAnnounceFailed);
    });
    RunningLoop a(worker("a", "0.0.0.0:7356", "255.255.255.255:7357", host));
    ASSERT_TRUE(host->wait([](auto& s) { return !s.announced && !s.network_error; }));
}

TEST_F(DiscoveryLoopTest, AnswersProbesOnlyWhileAdvertisingIsAllowed) {
    auto host = std::make_shared<FakeHost>();
    RunningLoop a(worker("a", "0.0.0.0:7356", "255.255.255.255:7356", host));
    EXPECT_TRUE(find_pairing_offers(address("127.0.0.1:7356")).empty());

    host->change([](auto& s) { s.port = 7355; });
    EXPECT_EQ(find_pairing_offers(address("255.255.255.255:7356")),
              (std::vector<PairingHost>{{"shack", "127.0.0.1:7355"}}));

    // The nonce comes back in the form it was sent; a probe that is not a
    // UUID gets nothing, so the first answer is the second probe's.
    const network::Socket prober = bind_udp(address("127.0.0.1:0"), std::chrono::seconds(30));
    for (const std::string_view probe :
         {R"({"korvale_pairing":"hello"})", R"({"korvale_pairing":"6F1C2A3B4D5E4F608A7B9C0D1E2F3A4B"})"})
        send_datagram(prober, as_bytes(probe), address("127.0.0.1:7356"));
    std::array<std::uint8_t, 1024> buffer{};
    const auto answer = receive_datagram(prober, buffer);
    ASSERT_TRUE(answer);
    const PairingOffer offer = parse_pairing_offer(ByteView(buffer.data(), answer->size));
    EXPECT_EQ(offer, (PairingOffer{"6F1C2A3B4D5E4F608A7B9C0D1E2F3A4B", device_of("a"), "shack", 7355}));
}

TEST_F(DiscoveryLoopTest, KeepsTheAdvertisementOnlyWhileAllowedAndRetriesNoSoonerThanFiveSeconds) {
    // Moves only when the test advances it, so the five seconds cannot run out by themselves on a
    // slow machine. Declared before the loop, which keeps a pointer to it.
    FakeMonotonicClock monotonic;
    auto host = std::make_shared<FakeHost>();
    host->change([](auto& s) { s.port = 7355; });
    RunningLoop a(worker("a", "0.0.0.0:7356", "255.255.255.255:7356", host, monotonic));
    ASSERT_TRUE(responder_->wait([](auto& s) { return s.registered == 1; }));
    EXPECT_EQ(responder_->state().port, 7355);
    EXPECT_EQ(responder_->state().name, "shack");

    // An error event withdraws it; the next try waits five seconds.
    responder_->change([](auto& s) {
        // Both flags change under one lock, so the loop cannot see the failure and register again
        // before refusals begin. The first drain_failed that reads fail_standing also clears it.
        s.fail_standing = true;
        s.refuse = true;
    });
    ASSERT_TRUE(host->wait([](auto& s) { return !s.reports.empty() && s.reports.back(); }));
    EXPECT_EQ(responder_->state().withdrawn, 1);
    const int seen = host->state().iterations;
    ASSERT_TRUE(host->wait([&](auto& s) { return s.iterations >= seen + 3; }));
    EXPECT_EQ(responder_->state().registered, 1);
    // Refusals end before the clock moves. In the other order the attempt due at five seconds
    // could still be refused, and the clock does not move again to make another one due.
    responder_->change([](auto& s) { s.refuse = false; });
    monotonic.advance_seconds(5);
    ASSERT_TRUE(responder_->wait([](auto& s) { return s.registered == 2; }));
    ASSERT_TRUE(host->wait([](auto& s) { return !s.reports.back(); }));

    // The window closing (here: the fifth attempt used) withdraws it.
    host->change([](auto& s) { s.port.reset(); });
    // The first withdrawal came from the error event, the second comes from the port being taken
    // away.
    ASSERT_TRUE(responder_->wait([](auto& s) { return s.withdrawn == 2; }));
}

TEST_F(DiscoveryLoopTest, AnotherTargetThanTheBroadcastAddressPublishesNothing) {
    auto host = std::make_shared<FakeHost>();
    host->change([](auto& s) { s.port = 7355; });
    RunningLoop a(worker("a", "0.0.0.0:7356", "127.0.0.1:7357", host));
    // Probes are still answered there.
    EXPECT_EQ(find_pairing_offers(address("127.0.0.1:7356")).size(), 1u);
    EXPECT_EQ(responder_->state().registered, 0);
}

TEST_F(DiscoveryLoopTest, AnnouncementsOfAnotherOpenLogbookGoThereAndNoWhereElse) {
    store::Store other = logbooks::init_store(folder("other"), "portable", true, identities_.store);
    const Uuid other_collection = store::require_context(other).collection;
    const std::string datagram = encode_announcement(other, "127.0.0.1:7009", 15, clock_);
    auto host = std::make_shared<FakeHost>();
    RunningLoop a(worker("a", "0.0.0.0:7356", "127.0.0.1:7357", host));
    const network::Socket sender = bind_udp(address("127.0.0.1:0"), std::chrono::seconds(1));

    // The flag must be up before the datagram goes out: it is sent once, and hand_over refuses it
    // and records nothing while the flag is down.
    host->change([](auto& s) { s.other_logbook_open = true; });
    send_datagram(sender, as_bytes(datagram), address("127.0.0.1:7356"));
    ASSERT_TRUE(host->wait([](auto& s) { return !s.handed_over.empty(); }));
    EXPECT_EQ(host->state().handed_over, std::vector<Uuid>{other_collection});
    EXPECT_EQ(host->state().last_seen, std::nullopt);
    EXPECT_TRUE(peers_of("a").empty());
}

TEST_F(DiscoveryLoopTest, ARevokedDeviceEndsItsWorkerQuietly) {
    {
        // The revocation is written in a's store and reaches b's only through the imported bundle.
        // Both stores close with this block, before the worker opens b.
        store::Store a = open("a");
        store::Bundle bundle;
        bundle.revocations.push_back(logbooks::revoke_device(a, b_device_));
        store::Store b = open("b");
        logbooks::import_bundle(b, bundle);
    }
    auto host = std::make_shared<FakeHost>();
    host->change([](auto& s) { s.lan_address = "127.0.0.1:7002"; });
    auto running = std::make_shared<std::atomic<bool>>(true);
    DiscoveryWorker w = worker("b", "0.0.0.0:7356", "127.0.0.1:7357", host);
    w.running = running;
    w.shutdown = std::make_shared<std::atomic<bool>>(false);
    // Runs on the test's own thread, and nothing outside clears running, so a worker that missed
    // its revocation would hang here.
    discovery_loop(std::move(w));  // returns by itself
    EXPECT_TRUE(host->state().dropped);
    // A null message is also the initial state; it is the dropped flag above that shows
    // drop_status was called.
    EXPECT_EQ(host->state().dropped_with, nullptr);
    EXPECT_EQ(host->state().announced, std::nullopt);
    EXPECT_FALSE(running->load());
}

TEST_F(DiscoveryLoopTest, ASocketThatFailsOtherwiseThanQuietlyEndsTheWorkerWithTheMessage) {
    auto host = std::make_shared<FakeHost>();
    auto running = std::make_shared<std::atomic<bool>>(true);
    DiscoveryWorker w = worker("a", "0.0.0.0:7356", "127.0.0.1:7357", host);
    // A valid descriptor that is no socket makes a receive fail with ENOTSOCK instead of timing
    // out, which the loop would take as a quiet moment.
    w.socket = network::Socket(::open("/dev/null", O_RDONLY | O_CLOEXEC));  // receives fail: not a socket
    w.running = running;
    w.shutdown = std::make_shared<std::atomic<bool>>(false);
    discovery_loop(std::move(w));
    // Compares addresses, so it must be this very Message object and not one with equal text.
    EXPECT_EQ(host->state().dropped_with, &kDiscoveryInterrupted);
    EXPECT_FALSE(running->load());
    EXPECT_GT(host->state().notifications, 0);
}

TEST(ReachableLanAddress, CompletesOnlyTheUnspecifiedAddress) {
    if (const auto why = testing_support::enter_private_network()) GTEST_SKIP() << *why;
    const auto v4 = address("255.255.255.255:7356");
    EXPECT_EQ(reachable_lan_address("192.168.0.5:7355", v4), "192.168.0.5:7355");
    EXPECT_EQ(reachable_lan_address("0.0.0.0:7355", v4), "127.0.0.1:7355");
    // Nothing is guessed: an IPv6 target gives no IPv4 address to fill in, an unspecified target
    // gives none at all, and a host name such as shack is not an address.
    EXPECT_EQ(reachable_lan_address("0.0.0.0:7355", address("[::1]:7356")), std::nullopt);
    EXPECT_EQ(reachable_lan_address("0.0.0.0:7355", address("0.0.0.0:7356")), std::nullopt);
    EXPECT_EQ(reachable_lan_address("shack:7355", v4), std::nullopt);
}

}  // namespace
}  // namespace korvale::discovery
