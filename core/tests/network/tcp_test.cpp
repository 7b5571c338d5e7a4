/*
 * Drives the TCP layer over real loopback sockets: a Loopback listens, a client dials its address,
 * and the accepted socket goes to the session code under test. A frame on the wire is four length
 * bytes and then the body, as frame_of builds it. Deadlines run either on a fake clock that the
 * test moves by hand or on a short real one. tcp_pair adds a whole handshake, with the dialling
 * end on another thread since each end waits for the other.
 */
#include "network/tcp.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <future>
#include <thread>

#include "base/messages.hpp"
#include "network/frames.hpp"
#include "network/noise_session.hpp"
#include "support/error_of.hpp"
#include "support/memory_stream.hpp"

namespace korvale::network {
namespace {

using namespace std::chrono_literals;
using testing_support::error_of;
using testing_support::kInitiatorSecret;
using testing_support::kResponderSecret;

// A listener on a loopback port and the address text that reaches it.
struct Loopback {
    // Port 0 lets the system pick a free port. The listener must stay declared before address,
    // whose initializer asks it for the port that was picked.
    Socket listener = listen_tcp("127.0.0.1:0");
    std::string address = "127.0.0.1:" + std::to_string(local_port(listener));
    Socket accept() {
        // The wait is bounded, so a caller that never comes gives an error after ten seconds and
        // not a test that hangs.
        auto s = accept_tcp(listener, 10s);
        if (!s) throw Error("no caller");
        return std::move(*s);
    }
};

// ASSERT_EQ returns from the function it is in, so it needs this one to return void, and the
// calling test goes on after a failure. MSG_NOSIGNAL makes a send to a closed peer an error result
// in place of a SIGPIPE that would kill the test program.
void send_raw(const Socket& s, ByteView bytes) {
    ASSERT_EQ(::send(s.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

Bytes frame_of(ByteView bytes) {
    // A body of 3 bytes gives 7: the length in the first four, then the body.
    Bytes out(4 + bytes.size());
    put_frame_length(out.data(), bytes.size());
    std::copy(bytes.begin(), bytes.end(), out.begin() + 4);
    return out;
}

TEST(Tcp, FirstFrameRouteAndReplay) {
    const Uuid collection = *parse_uuid("00112233-4455-6677-8899-aabbccddeeff");
    // The tag goes to offset 32 and the 16 id bytes to offset 48, so a full route frame has 48 +
    // 16 = 64 bytes. The frames of 63 and 65 bytes carry the tag too, so a lookup that went by the
    // tag alone would take them for routed ones.
    auto with_tag = [&](std::size_t size) {
        Bytes f(size, 0x42);
        if (size >= 48) std::copy(kRouteTag.begin(), kRouteTag.end(), f.begin() + 32);
        if (size == 64) std::copy(collection.bytes.begin(), collection.bytes.end(), f.begin() + 48);
        return f;
    };
    struct Case {
        const char* name;
        Bytes frame;
        bool routed;
    } cases[] = {
        {"64 bytes with the text", with_tag(64), true},
        {"63 bytes with the text", with_tag(63), false},
        {"65 bytes with the text", with_tag(65), false},
        {"64 bytes without it", Bytes(64, 0x42), false},
        {"1 byte", Bytes(1, 0x42), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loopback loop;
        Socket client = connect_tcp(loop.address);
        send_raw(client, frame_of(c.frame));
        // A second frame right behind the first shows that looking for the route neither loses nor
        // mixes in the bytes that follow.
        send_raw(client, frame_of(as_bytes("next")));
        PrefixedTcpSession session = read_first_frame_route(loop.accept());
        EXPECT_EQ(session.route().has_value(), c.routed);
        if (c.routed) {
            EXPECT_EQ(*session.route(), collection);
        }
        // The handshake reads the whole first frame again, then the socket.
        EXPECT_EQ(read_handshake_frame(session), c.frame);
        EXPECT_EQ(read_handshake_frame(session), to_bytes("next"));
    }
    Loopback loop;
    Socket client = connect_tcp(loop.address);
    // Four zero bytes announce a body of length 0, which is refused, while the 1-byte frame above
    // is accepted.
    send_raw(client, Bytes(4, 0));
    EXPECT_EQ(error_of([&] { read_first_frame_route(loop.accept()); }), "invalid frame size");
}

TEST(Tcp, RemainingTimeIsCutIntoSlicesOfFiveSeconds) {
    FakeMonotonicClock clock;
    const Instant now = clock.now_ns();
    struct Case {
        Instant deadline;
        std::string result;
    } cases[] = {
        {now + 30 * kNanosPerSecond, "5000000000"}, {now + 2 * kNanosPerSecond, "2000000000"},  {now + 1, "1"},
        {now, "TCP session deadline exceeded"},     {now - 1, "TCP session deadline exceeded"},
    };
    // The result is the time left, cut at five seconds: 30 s left gives 5000000000 ns, 2 s left
    // gives 2000000000, and a single nanosecond still counts. A deadline equal to now has already
    // passed.
    for (const auto& c : cases) {
        DeadlineHolder holder(c.deadline);
        std::string got;
        const std::string error = error_of([&] { got = std::to_string(tcp_remaining_timeout(holder, clock).count()); });
        // One column holds either a number or an error text; the number is compared only when
        // nothing was thrown.
        EXPECT_EQ(error == "no error" ? got : error, c.result);
    }
    // error_of hands back only the text, so the kTimedOut mark is checked on the caught error
    // itself.
    try {
        DeadlineHolder passed(now);
        tcp_remaining_timeout(passed, clock);
    } catch (const Error& e) {
        EXPECT_TRUE(e.carries(kTimedOut));
    }
    // Extensions only move the deadline later; a poisoned holder ignores
    // them and refuses every call.
    DeadlineHolder holder(now + 10);
    holder.extend(now + 5);
    EXPECT_EQ(holder.get(), now + 10);
    holder.extend(now + 20);
    EXPECT_EQ(holder.get(), now + 20);
    holder.poison();
    holder.extend(now + 30);
    // The deadline of now + 20 has not passed on this clock, so the refusal comes from the
    // poisoning alone and has a text of its own.
    EXPECT_EQ(error_of([&] { tcp_remaining_timeout(holder, clock); }), "session deadline unavailable");
}

TEST(Tcp, DeadlineOnAFakeClockEndsReadsAndWritesAtItsInstant) {
    FakeMonotonicClock clock;
    Loopback loop;
    Socket client = connect_tcp(loop.address);
    TcpSession session = open_tcp_session(loop.accept(), 30s, clock);
    // Sent before the clock moves, so the refused reads show that a passed deadline wins even when
    // data is waiting.
    send_raw(client, as_bytes("abcd"));
    clock.advance_seconds(30);
    std::uint8_t buffer[4];
    EXPECT_EQ(error_of([&] { session.read(buffer); }), "TCP session deadline exceeded");
    EXPECT_EQ(error_of([&] { session.write(as_bytes("x")); }), "TCP session deadline exceeded");
    // This instant is already past, so the extension does not bring the session back.
    session.extend_stream_deadline(clock.now_ns() - 1);
    EXPECT_EQ(error_of([&] { session.read(buffer); }), "TCP session deadline exceeded");
    session.extend_stream_deadline(clock.now_ns() + 120 * kNanosPerSecond);
    // The refused reads took nothing off the socket: all four bytes are still there once the
    // deadline lies ahead again.
    session.read_exact(buffer);
    EXPECT_EQ(as_chars(buffer), "abcd");
    // A deadline set, as against extended, may also come sooner.
    session.set_stream_deadline(clock.now_ns());
    EXPECT_EQ(error_of([&] { session.read(buffer); }), "TCP session deadline exceeded");
    session.set_stream_deadline(clock.now_ns() + 120 * kNanosPerSecond);
    clock.advance_seconds(120);
    EXPECT_EQ(error_of([&] { session.read(buffer); }), "TCP session deadline exceeded");
}

// A peer that stops inside a frame is given up at the stream's deadline; a
// real one, kept short so that the test does not wait long.
TEST(Tcp, APeerThatStopsMidFrameEndsAtTheDeadline) {
    Loopback loop;
    Socket client = connect_tcp(loop.address);
    TcpSession session = open_tcp_session(loop.accept(), 300ms);
    // Three of the four length bytes, which leaves the reader waiting inside the frame's header.
    send_raw(client, Bytes{0, 0, 1});
    EXPECT_EQ(error_of([&] { read_handshake_frame(session); }), "TCP session deadline exceeded");
}

// Two ends of a session over loopback TCP, the answering one with a short
// stream deadline.
struct TcpPair {
    NoiseSession initiator;
    NoiseSession responder;
    // What first_frame_route found in the dialling end's first frame, before the handshake was
    // answered.
    std::optional<Uuid> route;
};

// Dials on a second thread while this one accepts, reads the first frame to learn the route, and
// then answers the handshake. The frame is already off the socket by then, so PrefixedTcpSession
// plays it back in front of the remaining bytes.
TcpPair tcp_pair(std::chrono::milliseconds responder_deadline, ByteView payload = {}) {
    Loopback loop;
    // The future is declared after loop and so is destroyed first, and a std::async future waits
    // for its task when destroyed. The references the task holds therefore stay good even if a
    // line below throws.
    auto dialled = std::async(std::launch::async, [&] {
        return dial_noise_session(dial_tcp_sync(loop.address), kInitiatorSecret, std::nullopt, payload);
    });
    auto accepted = std::make_unique<TcpSession>(open_tcp_session(loop.accept(), responder_deadline));
    const Bytes first = read_handshake_frame(*accepted);
    // read_handshake_frame gives the body alone, so the length is put back to make the replay
    // equal to what came over the wire.
    const Bytes replay = frame_of(first);
    TcpPair p;
    p.route = first_frame_route(first);
    p.responder = respond_noise_session(std::make_unique<PrefixedTcpSession>(replay, std::move(*accepted), p.route),
                                        kResponderSecret);
    // Waits for the dialling thread and rethrows here whatever it threw.
    p.initiator = dialled.get();
    return p;
}

TEST(Tcp, SessionOverLoopbackCarriesMessagesBothWays) {
    const Uuid collection = new_uuid_v4();
    TcpPair p = tcp_pair(30s, route_payload(collection));
    EXPECT_EQ(p.route, collection);
    EXPECT_EQ(p.initiator.binding, p.responder.binding);
    // A Noise message holds at most 65,535 bytes, so a text of 200,000 has to be split up and
    // joined again.
    const std::string big(200'000, 'q');
    // Written on another thread, because a write this large can block until the other end starts
    // to read.
    auto sent = std::async(std::launch::async, [&] { write_message_text(p.initiator, big); });
    EXPECT_EQ(read_message_text(p.responder), big);
    sent.get();
    write_message_text(p.responder, "{\"type\":\"ack\"}");
    EXPECT_EQ(read_message_text(p.initiator), "{\"type\":\"ack\"}");
}

TEST(Tcp, APeerThatStopsOrClosesMidMessageEndsTheSession) {
    {
        // Closes after a part of the message.
        TcpPair p = tcp_pair(30s);
        // The message's length travels first, in a record of its own: it promises 10 bytes, and
        // only 4 follow before the close.
        write_noise_record(p.initiator, Bytes{0, 0, 0, 10});
        write_noise_record(p.initiator, Bytes(4, 'x'));
        // Destroying the stream closes the connection, which the responder sees as an end of input
        // and not as a timeout.
        p.initiator.stream.reset();
        EXPECT_EQ(error_of([&] { read_message_text(p.responder); }), "failed to fill whole buffer");
    }
    {
        // Stops inside a record: the stream's deadline ends the wait.
        TcpPair p = tcp_pair(500ms);
        write_noise_record(p.initiator, Bytes{0, 0, 0, 10});
        // Goes straight to the stream and not through write_noise_record: the header announces 26
        // bytes and only 3 come, with the connection left open.
        p.initiator.stream->write_all(Bytes{0, 0, 0, 26, 1, 2, 3});
        EXPECT_EQ(error_of([&] { read_message_text(p.responder); }), "TCP session deadline exceeded");
    }
}

TEST(Tcp, ConnectFailures) {
    // The system's reasons are read in English here; a shard that runs this
    // test first must not find them in Polish.
    set_message_language(1);
    std::string refused;
    {
        // Closing this listener at the end of the block leaves an address that is well formed but
        // has nobody listening on it.
        Loopback gone;
        refused = gone.address;
    }
    // 65536 is one above the highest port and an empty port is no number, while an address with no
    // colon is refused as a whole, with another text.
    struct Case {
        std::string address;
        std::string result;
    } cases[] = {
        {refused, "Connection refused (os error 111)"},
        {"127.0.0.1:65536", "invalid port value"},
        {"127.0.0.1:", "invalid port value"},
        {"127.0.0.1", "invalid socket address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(error_of([&] { connect_tcp(c.address); }), c.result);
    }
}

}  // namespace
}  // namespace korvale::network
