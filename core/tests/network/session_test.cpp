/*
 * Tests frames, the handshake, encrypted records and whole messages over streams held in memory.
 * session_pair() gives two ends with the handshake done; what one end writes waits in a pipe for
 * the other, so a single thread can mostly play both sides. A message travels as a 4-byte header
 * record and then chunk records, each inside a length-prefixed frame. The deadline tests pass in a
 * fake clock and step it by hand, so limits are met to the nanosecond without waiting.
 */
#include "network/noise_session.hpp"

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "crypto/keys.hpp"
#include "network/frames.hpp"
#include "support/error_of.hpp"
#include "support/memory_stream.hpp"

namespace korvale::network {
namespace {

using testing_support::error_of;
using testing_support::session_pair;
using testing_support::stream_over;

// The length and the body are set apart so that the prefix can lie: framed(10, 9) announces one
// byte more than it carries.
Bytes framed(std::uint32_t length, std::size_t body) {
    Bytes b(4 + body, 0x5a);
    put_frame_length(b.data(), length);
    return b;
}

TEST(Frames, ReadLimitsAtTheirEdges) {
    struct Case {
        std::uint32_t length;
        std::string result;
    } cases[] = {
        {0, "invalid frame size"},          {1, "read 1"}, {65'535, "read 65535"}, {65'536, "invalid frame size"},
        {0xffffffff, "invalid frame size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // A length over the limit gets a body of 16 bytes, which avoids building 4 GiB for
        // 0xffffffff. It also shows that the length itself is refused, since a reader that went on
        // would report a short buffer.
        const Bytes wire = framed(c.length, c.length <= kMaxFrame ? c.length : 16);
        auto stream = stream_over(wire);
        std::string got;
        const std::string error =
            error_of([&] { got = "read " + std::to_string(read_handshake_frame(*stream).size()); });
        // One column holds either outcome: the error text, or the size read if nothing was thrown.
        EXPECT_EQ(error == "no error" ? got : error, c.result);
    }
}

TEST(Frames, ShortStreamsAndWriteLimit) {
    // A stream that ends inside the length or inside the bytes.
    for (const Bytes& wire : {Bytes{0, 0}, framed(10, 9)}) {
        // Two bytes end inside the 4-byte length, and framed(10, 9) ends inside the body. Both
        // must give the same error.
        auto stream = stream_over(wire);
        EXPECT_EQ(error_of([&] { read_handshake_frame(*stream); }), "failed to fill whole buffer");
    }
    for (std::size_t size : {std::size_t{65'535}, std::size_t{65'536}}) {
        SCOPED_TRACE(size);
        std::shared_ptr<testing_support::Pipe> written;
        auto stream = stream_over({}, &written);
        const std::string result = error_of([&] { write_handshake_frame(*stream, Bytes(size, 1)); });
        if (size == kMaxFrame) {
            EXPECT_EQ(result, "no error");
            EXPECT_EQ(written->written, size + 4);
        } else {
            EXPECT_EQ(result, "frame too large");
            // The size is checked before the length prefix goes out, so a refused frame leaves no
            // partial bytes that would put the peer out of step.
            EXPECT_EQ(written->written, 0u);
        }
    }
}

TEST(Session, HandshakeGivesBothEndsOneBindingAndEachOthersKey) {
    auto p = session_pair();
    EXPECT_EQ(p.initiator.binding, p.responder.binding);
    EXPECT_EQ(p.initiator.binding.size(), 32u);
    EXPECT_EQ(p.initiator.peer_key,
              crypto::x25519_public_key_hex(crypto::decode_secret_hex(testing_support::kResponderSecret)));
    EXPECT_EQ(p.responder.peer_key,
              crypto::x25519_public_key_hex(crypto::decode_secret_hex(testing_support::kInitiatorSecret)));
    // Message 1 (no payload), message 2 and message 3, as frames.
    EXPECT_EQ(p.to_responder->written, 4u + 32 + 4 + 64);
    // Message 2 is a 32-byte ephemeral key, a static key encrypted to 32 + 16 bytes and a 16-byte
    // tag, 96 in all. Message 3 has no ephemeral key, which leaves 64.
    EXPECT_EQ(p.to_initiator->written, 4u + 96);
}

// The bytes of each record the initiator put on the wire, as plaintext sizes.
std::vector<std::size_t> record_sizes(testing_support::SessionPair& p) {
    std::vector<std::size_t> sizes;
    // Closing first makes the read after the last record fail instead of waiting for more.
    p.initiator_stream->close();
    try {
        // The exception is the way out of this loop. Another failure would end it too, but the
        // list would then be too short and the comparison would show it.
        for (;;) sizes.push_back(read_noise_record(p.responder).size());
    } catch (const Error&) {
    }
    return sizes;
}

// The first record is the 4-byte total, then come chunks of at most 60,000 bytes. A length of
// 60,001 leaves a chunk of one byte, and 120,000 makes two full chunks with no empty one after
// them.
TEST(Session, MessagesAreCutIntoChunksOfSixtyThousand) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> records;
    } cases[] = {
        {1, {4, 1}},
        {60'000, {4, 60'000}},
        {60'001, {4, 60'000, 1}},
        {120'000, {4, 60'000, 60'000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto p = session_pair();
        write_message_text(p.initiator, std::string(c.size, 'x'));
        EXPECT_EQ(record_sizes(p), c.records);
    }
    // The largest message travels whole, and what is read is what was written.
    auto p = session_pair();
    std::string big(kMaxMessageSize, 'a');
    // Letters set 4099 bytes apart fall at different places in each chunk, so a lost or swapped
    // chunk changes the text: byte 4099 becomes `r`, as 4099 % 26 is 17.
    for (std::size_t i = 0; i < big.size(); i += 4099) big[i] = static_cast<char>('a' + i % 26);
    write_message_text(p.initiator, big);
    EXPECT_EQ(read_message_text(p.responder), big);
    // One byte more is refused before anything leaves.
    const std::size_t before = p.to_responder->written;
    big.push_back('z');
    EXPECT_EQ(error_of([&] { write_message_text(p.initiator, big); }), "message exceeds prototype limit");
    EXPECT_EQ(p.to_responder->written, before);
}

// The message header has the same 4-byte layout as a frame length, so the same function writes it.
Bytes be32(std::uint32_t n) {
    Bytes b(4);
    put_frame_length(b.data(), n);
    return b;
}

// What a peer sends as records, and what reading one message then says.
TEST(Session, ReadingRefusesMalformedMessages) {
    // The records are written one level below write_message_text, so framing and encryption are
    // right and just the message structure is wrong. After 6 of 10 bytes, 4 remain, so a chunk of
    // 5 is refused, while the chunk of 60,001 fits its total of 70,000 and breaks the chunk limit.
    struct Case {
        const char* name;
        std::vector<Bytes> records;
        std::string result;
    } cases[] = {
        {"header of 3 bytes", {Bytes(3, 0)}, "invalid message header"},
        {"header of 5 bytes", {Bytes(5, 0)}, "invalid message header"},
        {"declared 0", {be32(0)}, "invalid message size"},
        {"declared 8 MiB + 1", {be32(8'388'609)}, "invalid message size"},
        {"chunk of 60,001", {be32(70'000), Bytes(60'001, 'x')}, "invalid chunk length"},
        {"empty chunk", {be32(10), Bytes()}, "invalid chunk length"},
        {"chunks past the total", {be32(10), Bytes(6, 'x'), Bytes(5, 'x')}, "invalid chunk length"},
        {"closed mid-message", {be32(10), Bytes(6, 'x')}, "failed to fill whole buffer"},
        {"exact total", {be32(10), Bytes(6, 'x'), Bytes(4, 'y')}, "xxxxxxyyyy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = session_pair();
        for (const Bytes& r : c.records) write_noise_record(p.initiator, r);
        // Records already written can still be read after the close; a reader that wants more gets
        // an error and does not wait.
        p.initiator_stream->close();
        std::string got;
        const std::string error = error_of([&] { got = read_message_text(p.responder); });
        EXPECT_EQ(error == "no error" ? got : error, c.result);
    }
}

TEST(Session, AnAlteredRecordDoesNotDecrypt) {
    auto p = session_pair();
    write_noise_record(p.initiator, to_bytes("hello"));
    {
        std::lock_guard lock(p.to_responder->mutex);
        // Index 4 + 2 skips the frame length and flips one bit in the encrypted bytes. The frame
        // still reads as whole, so the failure comes from decryption.
        p.to_responder->bytes[4 + 2] ^= 0x04;
    }
    EXPECT_EQ(error_of([&] { read_noise_record(p.responder); }), "decrypt error");
}

constexpr Instant kSecond = kNanosPerSecond;

// Deadlines on a fake clock: 30 s after the handshake, extended to at most
// now + 120 s and never past 1200 s after it; a record exactly at the
// deadline is refused.
TEST(Session, DeadlinesOnAFakeClock) {
    // In the fourth row the 30 s deadline has passed at 1100 s, yet an extension revives the
    // session: 1100 + 120 = 1220 is cut to the limit of 1200. At 1200 s a further extension gains
    // nothing and the record is refused.
    struct Step {
        Instant advance;  // since the previous step
        bool extend;
        Instant deadline;  // expected, since the handshake
        bool record_ok;
    } steps_table[][4] = {
        {{29 * kSecond + kSecond - 1, false, 30 * kSecond, true}, {1, false, 30 * kSecond, false}},
        {{30 * kSecond, false, 30 * kSecond, false}},
        {{10 * kSecond, true, 130 * kSecond, true},
         {120 * kSecond - 1, false, 130 * kSecond, true},
         {1, false, 130 * kSecond, false}},
        {{1100 * kSecond, false, 30 * kSecond, false},
         {0, true, 1200 * kSecond, true},
         {100 * kSecond, true, 1200 * kSecond, false}},
        {{500 * kSecond, true, 620 * kSecond, true},
         {0, true, 620 * kSecond, true},
         {10 * kSecond, true, 630 * kSecond, true}},
    };
    int row = 0;
    for (const auto& steps : steps_table) {
        SCOPED_TRACE(::testing::Message() << "row " << row++);
        FakeMonotonicClock clock;
        auto p = session_pair(clock);
        const Instant start = clock.now_ns();
        EXPECT_EQ(p.initiator.deadline, start + 30 * kSecond);
        EXPECT_EQ(p.initiator.deadline_limit, start + 1200 * kSecond);
        for (const Step& s : steps) {
            // Rows with fewer than four steps are filled with zeros, and no real step expects a
            // deadline of 0.
            if (s.deadline == 0) break;
            clock.advance_ns(s.advance);
            if (s.extend) {
                extend_session_deadline(p.initiator);
                // The stream is given the new deadline too, so its own waiting ends with the
                // session's.
                EXPECT_EQ(p.initiator_stream->extended,
                          std::min(clock.now_ns() + 120 * kSecond, start + 1200 * kSecond));
            }
            EXPECT_EQ(p.initiator.deadline - start, s.deadline);
            // On a live session just the write is tried: the responder has sent nothing, so there
            // is no record to read.
            const std::string write = error_of([&] { write_noise_record(p.initiator, to_bytes("r")); });
            if (s.record_ok) {
                EXPECT_EQ(write, "no error");
            } else {
                // Refused before the stream is touched, so the read cannot wait.
                EXPECT_EQ(write, "session deadline exceeded");
                EXPECT_EQ(error_of([&] { read_noise_record(p.initiator); }), "session deadline exceeded");
            }
        }
    }
}

// While the deadline follows records, each one read or written whole moves
// it on, both ways: a message far longer than one extension goes through
// while its records keep coming. A peer that sends nothing is cut one
// extension after its last record, and nothing passes the session's limit.
TEST(Session, DeadlineFollowsRecordsWhileTheyKeepComing) {
    FakeMonotonicClock clock;
    auto p = session_pair(clock);
    // The handshake leaves 30 s and the first record comes after 100 s, so both ends need one
    // extension before the loop.
    network::extend_session_deadline(p.initiator);
    network::extend_session_deadline(p.responder);
    {
        // The deadline follows records for as long as these objects live, so they need names and a
        // block of their own.
        const DeadlineFollowsRecords reading(p.initiator), writing(p.responder);
        // Ten steps reach 1000 s and a last deadline of 1120 s, which stays under the 1200 s limit
        // and keeps it out of this part.
        for (int i = 1; i <= 10; ++i) {
            SCOPED_TRACE(i);
            clock.advance_ns(100 * kSecond);  // each record a 100 s way
            EXPECT_EQ(error_of([&] { write_noise_record(p.responder, to_bytes("r")); }), "no error");
            EXPECT_EQ(p.responder.deadline, clock.now_ns() + 120 * kSecond);
            EXPECT_EQ(error_of([&] { read_noise_record(p.initiator); }), "no error");
            EXPECT_EQ(p.initiator.deadline, clock.now_ns() + 120 * kSecond);
            EXPECT_EQ(p.initiator_stream->extended, p.initiator.deadline);
        }
        // Silence: cut one extension after the last record.
        clock.advance_ns(120 * kSecond);
        EXPECT_EQ(error_of([&] { read_noise_record(p.initiator); }), "session deadline exceeded");
        EXPECT_EQ(error_of([&] { write_noise_record(p.responder, to_bytes("r")); }), "session deadline exceeded");
    }
    // The limit holds however the records come.
    FakeMonotonicClock late;
    // A new pair and clock are needed, as the first session has used up 1120 s.
    auto q = session_pair(late);
    const Instant begun = late.now_ns();
    network::extend_session_deadline(q.initiator);
    network::extend_session_deadline(q.responder);
    const DeadlineFollowsRecords reading(q.initiator), writing(q.responder);
    // Eleven records reach 1100 s, where 120 s more would pass the limit, so the deadline stands
    // at 1200 s. A record at 1199 s still goes through and moves nothing.
    for (int i = 0; i < 11; ++i) {
        late.advance_ns(100 * kSecond);
        write_noise_record(q.responder, to_bytes("r"));
        read_noise_record(q.initiator);
    }
    EXPECT_EQ(q.initiator.deadline, begun + 1200 * kSecond);
    late.advance_ns(99 * kSecond);
    write_noise_record(q.responder, to_bytes("r"));
    EXPECT_EQ(error_of([&] { read_noise_record(q.initiator); }), "no error");
    EXPECT_EQ(q.initiator.deadline, begun + 1200 * kSecond);
    late.advance_ns(1 * kSecond);
    EXPECT_EQ(error_of([&] { read_noise_record(q.initiator); }), "session deadline exceeded");
}

// Outside it, a record leaves the deadline where it was.
TEST(Session, RecordsAloneMoveNoDeadline) {
    FakeMonotonicClock clock;
    auto p = session_pair(clock);
    const Instant deadline = p.initiator.deadline;
    clock.advance_ns(20 * kSecond);
    write_noise_record(p.responder, to_bytes("r"));
    read_noise_record(p.initiator);
    EXPECT_EQ(p.initiator.deadline, deadline);
    clock.advance_ns(10 * kSecond);
    EXPECT_EQ(error_of([&] { read_noise_record(p.initiator); }), "session deadline exceeded");
}

// The three failures come at successive stages: before sending, on reading message 2, and while
// waiting for message 3. In the last case 32 filler bytes pass as message 1, since it is a bare
// key.
TEST(Session, HandshakeFailuresSayWhatFailed) {
    // A secret that is not 64 hex digits ends the dial before anything is sent.
    std::shared_ptr<testing_support::Pipe> written;
    EXPECT_EQ(error_of([&] { dial_noise_session(stream_over({}, &written), "abc", std::nullopt, {}); }),
              "Odd number of digits");
    EXPECT_EQ(written->written, 0u);
    // A message 2 that is not a handshake message.
    Bytes reply = framed(96, 96);
    EXPECT_EQ(
        error_of([&] { dial_noise_session(stream_over(reply), testing_support::kInitiatorSecret, std::nullopt, {}); }),
        kHandshakeUnreadable);
    // The responder's stream ends before message 3.
    EXPECT_EQ(error_of([&] { respond_noise_session(stream_over(framed(32, 32)), testing_support::kResponderSecret); }),
              "failed to fill whole buffer");
}

TEST(Session, RoutePayloadAndFirstFrame) {
    const Uuid collection = *parse_uuid("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");
    // The payload is a 16-byte label followed by the 16 bytes of the collection id.
    const Bytes payload = route_payload(collection);
    ASSERT_EQ(payload.size(), 32u);
    EXPECT_EQ(as_chars(ByteView(payload).first(16)), "korvale-route/1:");
    auto streams = testing_support::stream_pair();
    // The dial needs its own thread because it waits for a message 2 that never comes. The Error
    // is caught inside, as an exception that leaves a thread ends the program.
    std::thread dial([&] {
        try {
            dial_noise_session(std::move(streams.a), testing_support::kInitiatorSecret, std::nullopt, payload);
        } catch (const Error&) {
        }
    });
    const Bytes frame = read_handshake_frame(*streams.b);
    // Dropping this end makes the waiting dial fail; without it join() would have nothing to wake
    // the thread.
    streams.b.reset();
    dial.join();
    // Message 1 carries its payload unencrypted after the 32-byte key, so the label can be read at
    // 32 and the id at 48.
    EXPECT_EQ(frame.size(), 64u);
    EXPECT_EQ(as_chars(ByteView(frame).subspan(32, 16)), "korvale-route/1:");
    EXPECT_TRUE(std::equal(frame.begin() + 48, frame.end(), collection.bytes.begin()));
}

}  // namespace
}  // namespace korvale::network
