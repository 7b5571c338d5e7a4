// First syncs that take long: through a real relay (strelaysrv) whose idle
// limit is shorter than the transfer, and over a direct link so slow that
// one delta message takes longer than an extension of the session deadline.
// Each ends ok and leaves both devices' sync records written; a peer that
// sends nothing is still cut at the deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/monotonic.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "model/route_address.hpp"
#include "network/p2p_endpoint.hpp"
#include "network/tcp.hpp"
#include "store/authorize.hpp"
#include "store/sqlite.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "support/relay_server.hpp"
#include "support/throttled_proxy.hpp"
#include "sync/answer.hpp"
#include "sync/round.hpp"

namespace korvale::sync {
namespace {

using namespace std::chrono_literals;
using testing_support::error_of;

// A host with a log and a device that has just joined it and holds nothing
// yet: the joiner's first sync brings it the whole log.
class FirstSync : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KORVALE_P2P_BIND", "127.0.0.1:0", 1); }

    void make_log(std::vector<model::Qso> contacts) {
        host_.emplace(logbooks::init_store(dir_ / "host", "shack", true, storage_.store));
        joiner_.emplace(logbooks::init_store(dir_ / "joiner", "rig", false, storage_.store));
        const crypto::Device joiner = store::load_identity(joiner_->connection).device;
        joiner_device_ = joiner.id;
        host_device_ = store::load_identity(host_->connection).device.id;
        logbooks::join_collection(*joiner_, store::require_context(*host_),
                                  logbooks::enroll_peer(*host_, joiner, std::nullopt));
        logbooks::import_qsos_batch(*host_, std::move(contacts), nullptr);
    }
    // Contacts of about `bytes` each as events.
    static std::vector<model::Qso> contacts(std::size_t n, std::size_t bytes) {
        std::vector<model::Qso> out;
        for (std::size_t i = 0; i < n; ++i) {
            model::Qso q = store::testing::sample_qso(static_cast<int>(i));
            q.comment = std::string(bytes > 600 ? bytes - 600 : 1, static_cast<char>('a' + i % 26));
            out.push_back(std::move(q));
        }
        return out;
    }
    std::string secret(store::Store& s) {
        return std::string(store::check_secure_storage(s).secrets.transport_secret.text());
    }
    static std::int64_t contacts_in(store::Store& s) {
        store::Statement st(s.connection, "SELECT count(*) FROM events");
        st.step();
        return st.integer(0);
    }
    static bool synced_with(store::Store& s, const Uuid& peer) {
        store::Statement st(s.connection, "SELECT count(*) FROM peer_sync WHERE id = ?");
        st.bind(1, peer.to_string());
        st.step();
        return st.integer(0) == 1;
    }

    // One round over the peer-to-peer transport: the joiner dials the host
    // at `address`. Gives the joiner's error, or "no error"; the host's goes
    // to host_error_.
    std::string p2p_round(network::P2pEndpoint& joiner, network::P2pEndpoint& host, const std::string& address) {
        std::thread answering(
            [&] { host_error_ = error_of([&] { respond_session(*host_, network::next_p2p_session(host), {}); }); });
        const std::string error = error_of([&] {
            sync_with_peer(*joiner_, host_device_, address, TransportKind::p2p,
                           [&] { return network::p2p_dial_from_thread(joiner, address); });
        });
        answering.join();
        return error;
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    std::optional<store::Store> host_, joiner_;
    Uuid host_device_, joiner_device_;
    std::string host_error_;
};

network::P2pTimings quick() {
    network::P2pTimings t;
    t.readiness_wait = 10'000ms;
    t.start_wait = 15'000ms;
    return t;
}

// The relay ends a side that stays silent for three seconds (long enough
// that a busy machine's stall does not cut it), and carries a session at
// 150 kB/s: the host's log takes it some nine seconds, all of which the
// joiner only listens. Its stream keeps the pipe alive, so the round ends
// ok on both sides.
TEST_F(FirstSync, ThroughARelayWhoseIdleLimitIsShorterThanTheTransfer) {
    testing_support::Relay relay({.network_timeout = "3s", .ping_interval = "1s", .per_session_rate = 150'000});
    make_log(contacts(900, 1500));
    const auto factory = network::net_transport_factory(100ms);
    auto host = network::start_p2p_endpoint(secret(*host_), relay.url(), factory, quick());
    auto joiner = network::start_p2p_endpoint(secret(*joiner_), relay.url(), factory, quick());
    const std::string relayed = *model::relay_route_address(host->route_address());

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(p2p_round(*joiner, *host, relayed), "no error");
    EXPECT_EQ(host_error_, "no error");
    // Well past the relay's limit, or the test would prove nothing.
    EXPECT_GT(std::chrono::steady_clock::now() - started, 6s);
    EXPECT_EQ(contacts_in(*joiner_), contacts_in(*host_));
    EXPECT_TRUE(synced_with(*joiner_, host_device_));
    EXPECT_TRUE(synced_with(*host_, joiner_device_));
}

// The keep-alive keeps the pipe, never the session: a peer whose session
// sends nothing is cut at the stream's deadline although the relay and the
// frames under it stay alive.
TEST_F(FirstSync, ASilentPeerIsStillCutOverTheRelay) {
    testing_support::Relay relay({.network_timeout = "3s", .ping_interval = "1s"});
    make_log({});
    // The silent side's own deadline is the later one, and well past the
    // relay's limit, which the keep-alive outlives.
    network::P2pTimings timings = quick();
    timings.session_time_limit = 7'000ms;
    const auto factory = network::net_transport_factory(100ms);
    auto host = network::start_p2p_endpoint(secret(*host_), relay.url(), factory, quick());
    auto joiner = network::start_p2p_endpoint(secret(*joiner_), relay.url(), factory, timings);
    const auto started = std::chrono::steady_clock::now();
    auto dialled = network::p2p_dial_from_thread(*joiner, *model::relay_route_address(host->route_address()));
    auto silent = network::next_p2p_session(*host);
    std::uint8_t byte[1];
    EXPECT_EQ(error_of([&] { (void)dialled->read(byte); }), "p2p session deadline exceeded");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 7s);
}

// The direct link's time is the fake clock, moved by the bytes it carries:
// 5 kB a second, so the host's first delta of about a megabyte takes some
// 210 s, past an extension of 120 s, while its records of 60,000 bytes
// come every 12 s.
TEST_F(FirstSync, OverADirectLinkWhereOneMessageTakesLongerThanAnExtension) {
    make_log(contacts(700, 1500));
    FakeMonotonicClock clock;
    const network::Socket listener = network::listen_tcp("127.0.0.1:0");
    testing_support::ThrottledProxy link("127.0.0.1:" + std::to_string(network::local_port(listener)), 5'000, &clock);
    network::HandshakeOptions options;
    options.clock = &clock;
    std::thread answering([&] {
        host_error_ = error_of([&] {
            auto accepted = network::accept_tcp(listener, 30s);
            if (!accepted) throw Error("nobody called");
            respond_session(*host_,
                            std::make_unique<network::PrefixedTcpSession>(
                                network::read_first_frame_route(std::move(*accepted), clock)),
                            {}, {}, options);
        });
    });
    const std::string error = error_of([&] {
        sync_with_peer(
            *joiner_, host_device_, link.address(), TransportKind::direct_tcp,
            [&] {
                return std::make_unique<network::TcpSession>(
                    network::open_tcp_session(network::connect_tcp(link.address()), network::kSyncDialDeadline, clock));
            },
            options);
    });
    answering.join();
    EXPECT_EQ(error, "no error");
    EXPECT_EQ(host_error_, "no error");
    EXPECT_GT(link.carried(), 1'000'000u);
    EXPECT_EQ(contacts_in(*joiner_), contacts_in(*host_));
    EXPECT_TRUE(synced_with(*joiner_, host_device_));
    EXPECT_TRUE(synced_with(*host_, joiner_device_));
}

// The long measurements, by hand and outside CI (scripts/long-sync-matrix
// runs the whole table on the release build): a first sync of
// KORVALE_LONG_CONTACTS contacts of an operator's size, over
// KORVALE_LONG_PATH "relay" (a strelaysrv with -network-timeout
// KORVALE_LONG_RELAY_TIMEOUT, "default" for its own, that carries each
// session at KORVALE_LONG_RATE bytes a second) or "direct" (TCP through a
// proxy of that rate), pressed again while a press fails, at most
// KORVALE_LONG_PRESSES times. Prints one line a press.
std::string setting(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

TEST_F(FirstSync, DISABLED_LongTransferMeasured) {
    const std::size_t n = std::stoul(setting("KORVALE_LONG_CONTACTS", "3000"));
    const std::string path = setting("KORVALE_LONG_PATH", "relay");
    const std::string timeout = setting("KORVALE_LONG_RELAY_TIMEOUT", "default");
    const std::size_t rate = std::stoul(setting("KORVALE_LONG_RATE", "100000"));
    const int presses = std::stoi(setting("KORVALE_LONG_PRESSES", "3"));
    // About 965 bytes an event, as an operator's log of 20,000 contacts
    // travelled in 19.3 MB.
    make_log(contacts(n, 717));
    std::int64_t bytes = 0;
    {
        store::Statement st(host_->connection, "SELECT sum(length(json)) FROM events");
        st.step();
        bytes = st.integer(0);
    }

    std::optional<testing_support::Relay> relay;
    std::shared_ptr<network::P2pEndpoint> host, joiner;
    std::optional<network::Socket> listener;
    std::optional<testing_support::ThrottledProxy> link;
    std::string address;
    if (path == "relay") {
        testing_support::RelayOptions options{.per_session_rate = rate};
        // As strelaysrv runs by default, and as the README runs it.
        options.network_timeout = timeout == "default" ? "2m" : timeout;
        options.ping_interval = timeout == "default" ? "1m" : timeout == "45s" ? "15s" : "10s";
        options.message_timeout = "1m";
        relay.emplace(options);
        host = network::start_p2p_endpoint(secret(*host_), relay->url());
        joiner = network::start_p2p_endpoint(secret(*joiner_), relay->url());
        address = *model::relay_route_address(host->route_address());
    } else {
        listener.emplace(network::listen_tcp("127.0.0.1:0"));
        link.emplace("127.0.0.1:" + std::to_string(network::local_port(*listener)), rate);
        address = link->address();
    }
    for (int press = 1; press <= presses; ++press) {
        const auto started = std::chrono::steady_clock::now();
        std::string error;
        if (relay) {
            error = p2p_round(*joiner, *host, address);
        } else {
            std::thread answering([&] {
                host_error_ = error_of([&] {
                    auto accepted = network::accept_tcp(*listener, 60s);
                    if (!accepted) throw Error("nobody called");
                    respond_session(*host_,
                                    std::make_unique<network::PrefixedTcpSession>(
                                        network::read_first_frame_route(std::move(*accepted))),
                                    {});
                });
            });
            error = error_of([&] { sync_with_peer(*joiner_, host_device_, address, TransportKind::direct_tcp); });
            answering.join();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const std::int64_t arrived = contacts_in(*joiner_), all = contacts_in(*host_);
        std::printf(
            "measured path=%s relay-timeout=%s rate=%zu contacts=%zu event-bytes=%lld press=%d seconds=%.1f "
            "result=%s events=%lld/%lld synced=%s/%s error=\"%s\" host-error=\"%s\"\n",
            path.c_str(), relay ? timeout.c_str() : "-", rate, n, static_cast<long long>(bytes), press, seconds,
            error == "no error" ? "ok" : "failed", static_cast<long long>(arrived), static_cast<long long>(all),
            synced_with(*joiner_, host_device_) ? "yes" : "no", synced_with(*host_, joiner_device_) ? "yes" : "no",
            error.c_str(), host_error_.c_str());
        std::fflush(stdout);
        if (error == "no error") break;
    }
}

}  // namespace
}  // namespace korvale::sync
