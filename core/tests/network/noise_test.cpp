/*
 * Runs both ends of the Noise XX handshake against each other in memory, with no network. The
 * first test replays recorded vectors and compares every message byte for byte; the last one
 * damages messages and records and expects them to be refused. In both, three handshake messages
 * go back and forth, each side is then split into a sending and a receiving cipher, and one side's
 * sender pairs with the other's receiver. Each cipher counts its records, so they must be opened
 * in the order they were sealed.
 */
#include "network/noise.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/encoding.hpp"
#include "crypto/keys.hpp"
#include "json/value.hpp"
#include "support/paths.hpp"
#include "support/vector_file.hpp"

namespace korvale::network::noise {
namespace {

using testing_support::hex;
using testing_support::member;

// Makes room for the text and its tag, then trims to the length encrypt returns. The cipher is
// taken by reference because each call moves its nonce on; a copy would seal every record with the
// same one.
Bytes seal(CipherState& c, ByteView plain) {
    Bytes out(plain.size() + kTagLength);
    out.resize(c.encrypt({}, plain, out.data()));
    return out;
}

// The sealed size is more than the text needs, and the result is trimmed afterwards. When decrypt
// throws, the buffer is dropped, so no unchecked text reaches the caller.
Bytes open(CipherState& c, ByteView sealed) {
    Bytes out(sealed.size());
    out.resize(c.decrypt({}, sealed, out.data()));
    return out;
}

// Both sides replay each vector message by message: the handshake messages,
// the handshake hash, then the transport messages in alternating directions.
TEST(Noise, ReproducesEveryXxChaChaPolyBlake2sVector) {
    const auto file = testing_support::vectors_dir() / "noise/cacophony-subset.json";
    ASSERT_TRUE(std::filesystem::exists(file)) << "no Noise vectors at " << file;
    std::ifstream in(file, std::ios::binary);
    const json::Value doc = json::parse_value(std::string(std::istreambuf_iterator<char>(in), {}));
    int vectors = 0;
    for (const json::Value& v : member(doc, "vectors").items()) {
        // The file may hold vectors for other protocols. The count kept here is checked at the
        // end, so a file without a single match fails instead of passing with nothing tested.
        if (member(v, "protocol_name").as_string() != kProtocolName) continue;
        ++vectors;
        const Bytes init_static = hex(member(v, "init_static").as_string());
        const Bytes init_ephemeral = hex(member(v, "init_ephemeral").as_string());
        const Bytes resp_static = hex(member(v, "resp_static").as_string());
        const Bytes resp_ephemeral = hex(member(v, "resp_ephemeral").as_string());
        // The ephemeral keys come from the vector as well, because the recorded bytes can be
        // reproduced only with the same ones.
        XxHandshake initiator(Role::initiator, init_static, hex(member(v, "init_prologue").as_string()),
                              ByteView(init_ephemeral));
        XxHandshake responder(Role::responder, resp_static, hex(member(v, "resp_prologue").as_string()),
                              ByteView(resp_ephemeral));
        std::optional<TransportState> init_transport, resp_transport;
        int index = 0;
        for (const json::Value& m : member(v, "messages").items()) {
            SCOPED_TRACE(testing::Message() << "message " << index);
            const Bytes payload = hex(member(m, "payload").as_string());
            const Bytes expected = hex(member(m, "ciphertext").as_string());
            // The initiator sends messages 0, 2 and 4, the responder 1, 3 and 5. The first three
            // are the handshake, so the responder sends the first transport record.
            const bool from_initiator = index % 2 == 0;
            if (index < 3) {
                XxHandshake& writer = from_initiator ? initiator : responder;
                XxHandshake& reader = from_initiator ? responder : initiator;
                EXPECT_EQ(hex_encode(writer.write_message(payload)), hex_encode(expected));
                // Reads the recorded bytes, not the writer's output, so each side is checked
                // against the vector on its own.
                EXPECT_EQ(hex_encode(reader.read_message(expected)), hex_encode(payload));
                if (index == 2) {
                    // Has to stop the test on failure: the lines below dereference the remote keys
                    // and split both sides, which needs a finished handshake.
                    ASSERT_TRUE(initiator.finished() && responder.finished());
                    EXPECT_EQ(hex_encode(initiator.handshake_hash()), member(v, "handshake_hash").as_string());
                    EXPECT_EQ(initiator.handshake_hash(), responder.handshake_hash());
                    // Each side must have learned the other's public key, worked out here from the
                    // private key in the vector.
                    EXPECT_EQ(hex_encode(*initiator.remote_static()),
                              crypto::x25519_public_key_hex(SecretBytes(ByteView(resp_static))));
                    EXPECT_EQ(hex_encode(*responder.remote_static()),
                              crypto::x25519_public_key_hex(SecretBytes(ByteView(init_static))));
                    // Filled at message 2, before message 3 first dereferences them. They live
                    // outside the loop so that the nonces carry on: message 5 is the responder's
                    // second record.
                    init_transport = initiator.split();
                    resp_transport = responder.split();
                }
            } else {
                CipherState& send = from_initiator ? init_transport->send : resp_transport->send;
                CipherState& receive = from_initiator ? resp_transport->receive : init_transport->receive;
                EXPECT_EQ(hex_encode(seal(send, payload)), hex_encode(expected));
                EXPECT_EQ(hex_encode(open(receive, expected)), hex_encode(payload));
            }
            ++index;
        }
        EXPECT_EQ(index, 6);
    }
    EXPECT_GE(vectors, 1);
}

TEST(Noise, HashAndHmacMatchPublishedValues) {
    // BLAKE2s-256 of "abc" (RFC 7693 appendix B).
    EXPECT_EQ(hex_encode(blake2s(as_bytes("abc"))), "508c5e8c327c14e2e1a72ba34eeb452f37458b209ed63a294d999b4c86675982");
    // HMAC with an over-long key hashes it first, and so equals HMAC with its hash.
    const Bytes long_key(100, 0x0b);
    const Hash hashed = blake2s(long_key);
    EXPECT_EQ(hmac_blake2s(long_key, as_bytes("data")), hmac_blake2s(hashed, as_bytes("data")));
}

// A message that is cut short or has one bit flipped is refused wherever
// the change falls, and the transport refuses altered records likewise.
TEST(Noise, RefusesAlteredAndShortMessages) {
    const Bytes a_static(32, 0x11), b_static(32, 0x22);
    // Starts at the second message, because the first one in XX carries only an ephemeral key and
    // an unencrypted payload, with no tag to show a change.
    for (std::size_t message = 1; message <= 2; ++message) {
        for (bool truncate : {false, true}) {
            SCOPED_TRACE(testing::Message() << "message " << message << (truncate ? " truncated" : " altered"));
            XxHandshake initiator(Role::initiator, a_static, as_bytes("p"));
            XxHandshake responder(Role::responder, b_static, as_bytes("p"));
            Bytes m1 = initiator.write_message({});
            responder.read_message(m1);
            Bytes m2 = responder.write_message({});
            if (message == 1) {
                // The second message is 96 bytes: a 32-byte ephemeral key, the sealed static key
                // (48) and the tag of the empty payload (16). Byte 40 lies in the sealed key,
                // while cutting the last byte damages the payload's tag.
                if (truncate)
                    m2.pop_back();
                else
                    m2[40] ^= 0x01;
                EXPECT_ANY_THROW(initiator.read_message(m2));
                continue;
            }
            initiator.read_message(m2);
            Bytes m3 = initiator.write_message({});
            // The third message is 64 bytes, so 20 is too short even for the sealed static key,
            // and byte 63 is the last of the payload's tag.
            if (truncate)
                m3.resize(20);
            else
                m3[63] ^= 0x80;
            EXPECT_ANY_THROW(responder.read_message(m3));
        }
    }
    XxHandshake initiator(Role::initiator, a_static, as_bytes("p"));
    XxHandshake responder(Role::responder, b_static, as_bytes("p"));
    responder.read_message(initiator.write_message({}));
    initiator.read_message(responder.write_message({}));
    responder.read_message(initiator.write_message({}));
    TransportState i = initiator.split(), r = responder.split();
    Bytes record = seal(i.send, as_bytes("record"));
    // The record is 6 + 16 = 22 bytes, or 176 bits. Steps of 13 give 14 flips, from bit 0 to bit
    // 169, in both the text and the tag. As 13 is odd, the place within the byte changes too: bit
    // 13 is bit 5 of byte 1.
    for (std::size_t bit = 0; bit < record.size() * 8; bit += 13) {
        Bytes altered = record;
        altered[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_ANY_THROW(open(r.receive, altered)) << "bit " << bit;
    }
    // A refused record must not use up a nonce. If it did, the receiver would move past 0 and the
    // untouched record, sealed with nonce 0, would no longer open.
    EXPECT_EQ(r.receive.nonce(), 0u);
    EXPECT_EQ(open(r.receive, record), to_bytes("record"));
}

}  // namespace
}  // namespace korvale::network::noise
