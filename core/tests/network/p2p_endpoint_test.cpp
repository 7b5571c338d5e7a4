/*
 * Runs peer-to-peer endpoints over a loopback network in place of a real transport and checks
 * their errors mostly by exact text. Most tests build a Pair, dial from a to b's route address and
 * take the matching session from b's inbox. Short limits are reached through the P2pTimings given
 * to an endpoint when it starts. Slot counts and other state that changes on the endpoints' own
 * threads is polled with eventually, because a single check could come too early. One test goes
 * below the endpoints and runs the dial handshake over a bare socket pair.
 */
#include "network/p2p_endpoint.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <future>
#include <thread>
#include <vector>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"
#include "support/loopback_transport.hpp"

namespace korvale::network {
namespace {

using testing::LoopbackBehaviour;
using testing::LoopbackNetwork;
using testing_support::error_of;
using testing_support::eventually;
using namespace std::chrono_literals;

const std::string kSecretA(64, 'a');
const std::string kSecretB(64, 'b');

// start_wait has to stay above readiness_wait: with 5 s against 2 s, a silent relay is reported as
// such before the starting caller gives up. Deadline tests pass a session limit such as 300 ms.
P2pTimings quick(std::chrono::milliseconds session = 30'000ms) {
    P2pTimings t;
    t.start_wait = 5'000ms;
    t.readiness_wait = 2'000ms;
    t.session_time_limit = session;
    return t;
}

// The result is a raw steady_clock tick count, not milliseconds, so it only compares with instants
// of the same clock.
Instant in_ms(long long ms) {
    return (std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)).time_since_epoch().count();
}

// Two endpoints of one loopback network: a dials b.
struct Pair {
    // Declared first so that it exists before the constructor asks it for factories.
    std::shared_ptr<LoopbackNetwork> net = LoopbackNetwork::create();
    std::shared_ptr<P2pEndpoint> a, b;
    // ta times the dialler and tb the acceptor: Pair(quick(300ms)) shortens a's sessions and
    // leaves b at 30 s.
    explicit Pair(P2pTimings ta = quick(), P2pTimings tb = quick()) {
        b = start_p2p_endpoint(kSecretB, std::nullopt, net->factory(), tb);
        a = start_p2p_endpoint(kSecretA, std::nullopt, net->factory(), ta);
    }
    // A dialled session and the session b took for it.
    std::pair<std::unique_ptr<SessionStream>, std::unique_ptr<P2pSession>> connect() {
        // The dial must finish before anyone takes b's session, as both calls run on this thread.
        // The two ends belong together only if b's inbox was empty beforehand.
        auto dialled = p2p_dial_from_thread(*a, b->route_address());
        return {std::move(dialled), next_p2p_session(*b)};
    }
};

std::string read_text(SessionStream& s, std::size_t n) {
    std::string out(n, '\0');
    s.read_exact({reinterpret_cast<std::uint8_t*>(out.data()), n});
    return out;
}

TEST(P2pEndpoint, StartsWithAStableIdAndItsRelay) {
    auto net = LoopbackNetwork::create();
    const auto first = start_p2p_endpoint(kSecretA, std::nullopt, net->factory(), quick());
    // The same key in upper-case hex must give the same id, so the digits count by value and not
    // by their spelling.
    const auto again =
        start_p2p_endpoint(std::string(64, 'A'), std::string("  https://Relay.Example:443  "), net->factory(), quick());
    const model::EndpointAddress one = model::parse_route_address(first->route_address());
    const model::EndpointAddress two = model::parse_route_address(again->route_address());
    EXPECT_EQ(one.id, two.id);
    EXPECT_TRUE(one.addrs.empty());
    ASSERT_EQ(two.addrs.size(), 1u);
    // The setting is normalised: outer spaces trimmed, scheme and host in lower case, the default
    // port 443 dropped and the root path added.
    EXPECT_EQ(std::get<model::RelayAddress>(two.addrs[0]).url, "https://relay.example/");
}

TEST(P2pEndpoint, StartFailuresAndTimeouts) {
    struct Case {
        const char* name;
        std::optional<std::string> relay;
        std::string secret;
        LoopbackBehaviour behaviour;
        P2pTimings timings;
        // Empty means that some failure is required but its text is left open.
        std::string error;
        bool no_relay_kind;
    };
    // With 200 ms against a readiness wait of 2 s the starting caller times out first, so it gets
    // the general error without the no-relay kind.
    P2pTimings late = quick();
    late.start_wait = 200ms;  // shorter than the readiness wait
    // The text for the invalid relay is taken from parse_relay_url itself, which checks that
    // starting an endpoint passes the parser's error on unchanged.
    const Case cases[] = {
        {"relay setting invalid",
         std::string("ftp://relay"),
         kSecretA,
         {},
         quick(),
         error_of([] { parse_relay_url("ftp://relay"); }),
         false},
        {"secret not hex", std::nullopt, std::string(64, 'z'), {}, quick(), "", false},
        {"bind fails",
         std::nullopt,
         kSecretA,
         {true, std::string("address in use"), {}},
         quick(),
         "p2p bind failed: address in use",
         false},
        {"relay never answers",
         std::string("https://relay.example/"),
         kSecretA,
         {false, {}, {}},
         quick(),
         "p2p no relay answered within 2 s",
         true},
        {"starter gives up first",
         std::string("https://relay.example/"),
         kSecretA,
         {false, {}, {}},
         late,
         "p2p endpoint did not become reachable in time",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh network for each case, so last() below cannot return a transport left by an
        // earlier one.
        auto net = LoopbackNetwork::create();
        bool kind = false;
        std::string error = "no error";
        // Caught by hand rather than with error_of, because the kind has to be read from the
        // exception as well as the message.
        try {
            start_p2p_endpoint(c.secret, c.relay, net->factory(c.behaviour), c.timings);
        } catch (const Error& e) {
            error = e.message();
            kind = e.carries(kNoRelayAnswered);
        }
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_NE(error, "no error");
        EXPECT_EQ(kind, c.no_relay_kind);
        // Whatever started closes its transport by itself.
        if (auto t = net->last()) {
            // Polled because the caller may have given up while the start was still being undone.
            // A case with a bind error passes without a counted close.
            EXPECT_TRUE(eventually([&] { return t->closes.load() > 0 || c.behaviour.bind_error.has_value(); }));
        }
    }
}

TEST(P2pEndpoint, CarriesBytesBothWaysAndEndsCleanly) {
    Pair pair;
    auto [dialled, accepted] = pair.connect();
    EXPECT_EQ(dialled->write(as_bytes("")), 0u);
    Bytes big(100'000, 0x42);
    // Nobody reads until this returns, so the 100,000 bytes must fit in the buffers between the
    // two ends; a much larger block could wait here forever.
    dialled->write_all(big);
    Bytes got(100'000);
    std::size_t total = 0;
    while (total < got.size()) {
        const std::size_t n = accepted->read(std::span(got).subspan(total));
        // A read may give fewer bytes than asked for, but zero would keep this loop turning
        // without progress, so it ends the test.
        ASSERT_GT(n, 0u);
        EXPECT_LE(n, kP2pReadBuffer);
        total += n;
    }
    EXPECT_EQ(got, big);
    accepted->write_all(as_bytes("pong"));
    EXPECT_EQ(read_text(*dialled, 4), "pong");
    std::uint8_t none[1];
    // No data is pending here, so an empty read has to return at once instead of waiting.
    EXPECT_EQ(accepted->read(std::span(none, 0)), 0u);

    // The last write before the drop still arrives; then the stream ends.
    dialled->write_all(as_bytes("bye"));
    dialled.reset();
    EXPECT_EQ(read_text(*accepted, 3), "bye");
    accepted.reset();
    // Each side counts its own slots and frees them after the session objects are gone, on its own
    // time, hence the polling.
    EXPECT_TRUE(eventually([&] { return p2p_free_dial_slots(*pair.a) == kP2pSlots; }));
    EXPECT_TRUE(eventually([&] { return p2p_free_accept_slots(*pair.b) == kP2pSlots; }));
}

TEST(P2pEndpoint, DeadlinesCloseTheConnection) {
    struct Case {
        const char* name;
        bool extend;
        bool poison;
        // What the dialler itself reports; the peer's text is checked separately. The "no error"
        // of the extending case is never compared, as that branch leaves the loop early.
        std::string own_error;
        bool shorten = false;
    };
    const Case cases[] = {
        {"passes while reading", false, false, "p2p session deadline exceeded"},
        {"moved later keeps it open", true, false, "no error"},
        {"poisoned cell", false, true, "p2p session deadline unavailable"},
        {"set sooner ends it then", false, false, "p2p session deadline exceeded", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair(quick(300ms));
        auto [dialled, accepted] = pair.connect();
        auto* session = dynamic_cast<P2pSession*>(dialled.get());
        ASSERT_NE(session, nullptr);
        // Puts b's end well out of the way, so the deadline that fires is the dialler's.
        accepted->extend_stream_deadline(in_ms(60'000));
        if (c.extend) {
            dialled->extend_stream_deadline(in_ms(60'000));
            // Extending only moves a deadline forward: after 60 s, a request for 1 ms leaves it at
            // 60 s.
            dialled->extend_stream_deadline(in_ms(1));  // earlier: no change
            // Sleeps past the original 300 ms limit, so the exchange that follows works only if
            // the extension took hold.
            std::this_thread::sleep_for(400ms);
            accepted->write_all(as_bytes("late"));
            EXPECT_EQ(read_text(*dialled, 4), "late");
            continue;
        }
        if (c.poison) session->poison_deadline();
        std::uint8_t byte[1];
        if (c.shorten) {
            dialled->extend_stream_deadline(in_ms(600'000));
            // Setting, unlike extending, may bring the deadline nearer: from 600 s down to 1 ms.
            dialled->set_stream_deadline(in_ms(1));
            // Ended at the sooner instant, long before the later one.
            auto read = std::async(std::launch::async, [&] { return error_of([&] { (void)dialled->read(byte); }); });
            const bool ended = read.wait_for(60s) == std::future_status::ready;
            // Cuts the session if the read is still blocked after 60 s; otherwise read.get() could
            // wait for the 600 s deadline.
            if (!ended) session->cutter()();
            EXPECT_TRUE(ended);
            EXPECT_EQ(read.get(), c.own_error);
        } else {
            EXPECT_EQ(error_of([&] { (void)dialled->read(byte); }), c.own_error);
        }
        EXPECT_EQ(error_of([&] { (void)dialled->write(as_bytes("x")); }), c.own_error);
        // The peer sees the close with code 0 and its reason.
        const std::string peer = error_of([&] {
            // Only an exception leaves this loop, so whatever the reads return before the close is
            // ignored.
            for (;;) (void)accepted->read(byte);
        });
        // The poisoned case closes with this same reason, although its own side reports the
        // deadline as unavailable.
        EXPECT_EQ(peer, "p2p read failed: closed by peer: 0: session deadline exceeded");
        EXPECT_TRUE(eventually(
            [&] { return error_of([&] { (void)accepted->write(as_bytes("x")); }) == "p2p session closed"; }));
        // An empty read returns 0 even on a closed session, where a write already fails.
        EXPECT_EQ(accepted->read(std::span(byte, 0)), 0u);
    }
}

TEST(P2pEndpoint, QueuesAndSlotsAtTheirLimits) {
    // Dial queue: the service is held before it takes anything.
    {
        // These three are captured by reference in the hook, so they are declared before the Pair
        // and outlive its endpoints.
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        P2pTimings held = quick();
        held.before_take = [&] {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return release; });
        };
        Pair pair(held);
        std::vector<std::future<std::string>> waiting;
        // Each dial blocks its caller, so every queued one needs a thread of its own.
        for (std::size_t i = 0; i < kP2pQueue; ++i) {
            waiting.push_back(std::async(std::launch::async, [&] {
                return error_of([&] { p2p_dial_from_thread(*pair.a, pair.b->route_address()); });
            }));
        }
        // The ninth caller fails at once; the others wait in the queue.
        ASSERT_TRUE(eventually([&] { return p2p_waiting_dials(*pair.a) == kP2pQueue; }));
        EXPECT_EQ(error_of([&] { p2p_dial_from_thread(*pair.a, pair.b->route_address()); }),
                  "p2p dial queue full; retry later");
        // A malformed address gets the parser's error even while the queue is full, so it is
        // checked before the queue limit.
        EXPECT_EQ(error_of([&] { p2p_dial_from_thread(*pair.a, "192.0.2.1:7355"); }),
                  error_of([&] { model::parse_route_address("192.0.2.1:7355"); }));
        // Stopping the endpoint fails every waiting caller.
        close_p2p_endpoint(*pair.a);
        {
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all();
        for (auto& w : waiting) EXPECT_EQ(w.get(), "p2p endpoint stopped before dialling");
        EXPECT_TRUE(eventually([&] {
            return error_of([&] { p2p_dial_from_thread(*pair.a, pair.b->route_address()); }) ==
                   "p2p endpoint is not running";
        }));
    }
    // Dial slots: eight live sessions, then the ninth is refused until one ends.
    {
        Pair pair;
        // Both ends are kept alive here, because dropping a session gives its slot back.
        std::vector<std::unique_ptr<SessionStream>> live;
        std::vector<std::unique_ptr<P2pSession>> served;
        for (std::size_t i = 0; i < kP2pSlots; ++i) {
            auto [d, s] = pair.connect();
            live.push_back(std::move(d));
            served.push_back(std::move(s));
        }
        // Both endpoints are full now, and the text shows that a's own limit answers, not a
        // refusal from b.
        EXPECT_EQ(error_of([&] { p2p_dial_from_thread(*pair.a, pair.b->route_address()); }),
                  "p2p session limit reached; retry later");
        live.pop_back();
        served.pop_back();
        EXPECT_TRUE(eventually([&] { return p2p_free_dial_slots(*pair.a) == 1; }));
        EXPECT_TRUE(eventually([&] { return p2p_free_accept_slots(*pair.b) == 1; }));
        auto [d, s] = pair.connect();
        EXPECT_NE(d, nullptr);
    }
    // Accept slots: eight silent callers hold them; the ninth is refused at once.
    {
        // Only b gets the 400 ms limit, which is what later drops the silent callers.
        Pair pair(quick(), quick(400ms));
        auto transport = pair.net->find(model::parse_route_address(pair.b->route_address()).id);
        std::vector<Socket> silent;
        // The sockets stay open in the vector, so the slots come back through b's time limit and
        // not because the callers hung up.
        for (std::size_t i = 0; i < kP2pSlots; ++i) silent.push_back(*transport->silent_caller());
        EXPECT_TRUE(eventually([&] { return p2p_free_accept_slots(*pair.b) == 0; }));
        // a has free dial slots here, so this refusal comes from b.
        EXPECT_EQ(error_of([&] { p2p_dial_from_thread(*pair.a, pair.b->route_address()); }),
                  "p2p connect failed: refused by the peer");
        // Callers that never open their stream are dropped after the limit.
        EXPECT_TRUE(eventually([&] { return p2p_free_accept_slots(*pair.b) == kP2pSlots; }));
        auto [d, s] = pair.connect();
        EXPECT_NE(s, nullptr);
    }
    // Inbox: eight sessions wait untaken (their deadlines passed, so their
    // slots are free again); the ninth set-up is dropped.
    {
        Pair pair(quick(300ms), quick(300ms));
        std::vector<std::unique_ptr<SessionStream>> dialled;
        // Dials directly instead of through connect(), which would take the sessions out of the
        // inbox.
        for (std::size_t i = 0; i < kP2pQueue; ++i)
            dialled.push_back(p2p_dial_from_thread(*pair.a, pair.b->route_address()));
        // Slots on both sides must be free before the next dial; otherwise it would meet a slot
        // limit and never reach the full inbox.
        EXPECT_TRUE(eventually(
            [&] { return p2p_free_accept_slots(*pair.b) == kP2pSlots && p2p_free_dial_slots(*pair.a) == kP2pSlots; }));
        dialled.push_back(p2p_dial_from_thread(*pair.a, pair.b->route_address()));
        EXPECT_TRUE(eventually([&] { return p2p_free_accept_slots(*pair.b) == kP2pSlots; }));
        close_p2p_endpoint(*pair.b);
        // Closing keeps the sessions already queued: eight are still handed out, and the error
        // right after them shows that the ninth was not kept.
        for (std::size_t i = 0; i < kP2pQueue; ++i) EXPECT_NE(next_p2p_session(*pair.b), nullptr);
        EXPECT_EQ(error_of([&] { next_p2p_session(*pair.b); }), "p2p endpoint closed");
    }
}

// A full acceptor answers and hangs up before the hello arrives: the dialler
// must still read the refusal rather than the closed pipe.
TEST(P2pFraming, ARefusalThatBeatTheHelloIsStillRead) {
    for (const bool refused : {true, false}) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        Socket dialler(fds[0]);
        {
            // The inner scope closes this end before the handshake starts, so the hello meets a
            // closed pipe in both rounds. A refusal written earlier stays readable in the
            // dialler's socket.
            Socket acceptor(fds[1]);
            if (refused) answer_hello(acceptor, false);
        }
        const std::string error =
            error_of([&] { dial_handshake(dialler, EndpointId{}, std::chrono::steady_clock::now() + 2s, {}); });
        // With no answer left to read, the failed write itself must be reported, as EPIPE.
        if (refused)
            EXPECT_EQ(error, "refused by the peer");
        else
            EXPECT_NE(error.find(os_error(EPIPE).message()), std::string::npos) << error;
    }
}

TEST(P2pEndpoint, ConnectFailuresAndAPoisonedInbox) {
    auto net = LoopbackNetwork::create();
    // a binds normally and only its outgoing connects fail, which is why b can still dial it
    // below.
    auto a = start_p2p_endpoint(kSecretA, std::nullopt, net->factory({true, {}, std::string("network down")}), quick());
    auto b = start_p2p_endpoint(kSecretB, std::nullopt, net->factory(), quick());
    EXPECT_EQ(error_of([&] { p2p_dial_from_thread(*a, b->route_address()); }), "p2p connect failed: network down");
    EXPECT_EQ(error_of([&] { p2p_dial_from_thread(*b, a->route_address()); }), "no error");
    // b's inbox is empty, since a's dial failed, so the next take has to report the poisoning
    // instead of waiting for a session.
    b->poison_inbox();
    EXPECT_EQ(error_of([&] { next_p2p_session(*b); }), "p2p inbox poisoned");
    close_p2p_endpoint(*a);
    close_p2p_endpoint(*a);  // a second close does nothing
}

}  // namespace
}  // namespace korvale::network
