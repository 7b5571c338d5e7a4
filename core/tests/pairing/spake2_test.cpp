// SPAKE2 and the code proofs: the constants pinned, known answers, Debian's
// python3-spake2 as the other side in both roles, and every refusal of a
// peer's message.
#include "pairing/spake2.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/encoding.hpp"
#include "pairing/code.hpp"
#include "pairing/window.hpp"
#include "support/error_of.hpp"
#include "support/paths.hpp"
#include "support/peer_process.hpp"

namespace korvale::pairing {
namespace {

using testing_support::error_of;

// Text that is not hex makes value() throw, so a test stops there and does not go on with wrong
// bytes.
Bytes unhex(std::string_view text) { return hex_decode(text).value(); }
std::string hex(ByteView bytes) { return hex_encode(bytes); }
std::string hex(const Point& point) { return hex_encode(ByteView(point.data(), point.size())); }

// Two digits and 62 zeros make 64 hex digits, that is 32 bytes, with the value in the first byte:
// the number 5 when read low byte first.
const std::string kScalar5 = "05" + std::string(62, '0');
const std::string kScalar7 = "07" + std::string(62, '0');

// python3-spake2 on the given side: its message and its key (or its error).
struct PythonSide {
    std::string message, key;
};
// Runs the script with the side, the code and our message, then reads two lines in a fixed order,
// the message before the key. Our message is an argument of the process, so our side has to start
// first. An empty scalar is left out of the arguments.
PythonSide python_side(char side, const std::string& code, ByteView peer_message, const std::string& scalar = "") {
    std::vector<std::string> args{(testing_support::test_dir() / "spake2_peer.py").string(), std::string(1, side), code,
                                  hex(peer_message)};
    if (!scalar.empty()) args.push_back(scalar);
    testing_support::PeerProcess python("/usr/bin/python3", args);
    PythonSide out;
    out.message = python.line();
    out.key = python.line();
    python.end();
    return out;
}

TEST(Spake2, ConstantsArePinned) {
    // Both sides must use the same two points or they never reach a common key. With the bytes
    // pinned here, a changed constant shows up by name and not just as a failed exchange.
    EXPECT_EQ(hex(kSpake2M), "15cfd18e385952982b6a8f8c7854963b58e34388c8e6dae891db756481a02312");
    EXPECT_EQ(hex(kSpake2N), "f04f2e7eb734b2a8f8b472eaf9c3c632576ac64aea650b496a8a20ff00e583c3");
    // The password is the code's eight characters with the leading zeros, not the number 42.
    EXPECT_EQ(hex(spake2_password_scalar(as_bytes("00000042")).view()),
              "a6f58b2dc6cec9d046334f3ac46519f4e7256c47817c1752b1a118ed0cd51e08");
    EXPECT_EQ(hex(spake2_password_scalar(as_bytes("12345678")).view()),
              "ec2daaefb2e2f277534b83357182b40b24146ce679754e6df9582938286b6b08");
    EXPECT_EQ(kJoinerIdentity, "korvale-joiner-v1");
    EXPECT_EQ(kHostIdentity, "korvale-host-v1");
}

TEST(Spake2, KnownAnswerWithFixedScalars) {
    // Fixed scalars take the chance out of the exchange, so messages and key can be compared with
    // written values.
    Spake2Start joiner = spake2_start_with_scalar(Spake2Side::a, "12345678", unhex(kScalar5));
    Spake2Start host = spake2_start_with_scalar(Spake2Side::b, "12345678", unhex(kScalar7));
    // The first byte, 0x41 or 0x42, is the letter A or B of the side that sent the message; 32
    // bytes for the curve point follow, 33 in all.
    EXPECT_EQ(hex(joiner.message), "41eef9d5721299ed0088eff6db3d1d983ad87a217ed5113c4f1ca150465fc279b4");
    EXPECT_EQ(hex(host.message), "42b86a2a33edc4788646fa99bcbda1ebb2849c6c785751eb0ec48a7cffb9f7a29a");
    const std::string key = "d54b58dbc8b8b85071593a5c4cf8b89f8d91321392d0521dfa8123843e760e41";
    // Each side finishes with its own state and the other's message, and both must come to the one
    // key.
    EXPECT_EQ(hex(spake2_finish(joiner.state, host.message).view()), key);
    EXPECT_EQ(hex(spake2_finish(host.state, joiner.message).view()), key);
    // The same scalars on the other implementation give the same messages.
    EXPECT_EQ(python_side('A', "12345678", host.message, kScalar5).message, hex(joiner.message));
    EXPECT_EQ(python_side('B', "12345678", joiner.message, kScalar7).key, key);
}

TEST(Spake2, PythonSpake2OnEitherSideDerivesTheSameKey) {
    // The first code would lose its leading zeros, and the keys would differ, if one side treated
    // it as a number.
    for (const char* code : {"00000042", "99999999"}) {
        SCOPED_TRACE(code);
        Spake2Start joiner = spake2_start_joiner(code);
        // No scalar is given to either side, so there is no key to write down beforehand; the
        // check is that the two agree.
        const PythonSide python_host = python_side('B', code, joiner.message);
        EXPECT_EQ(hex(spake2_finish(joiner.state, unhex(python_host.message)).view()), python_host.key);

        Spake2Start host = spake2_start_host(code);
        const PythonSide python_joiner = python_side('A', code, host.message);
        EXPECT_EQ(hex(spake2_finish(host.state, unhex(python_joiner.message)).view()), python_joiner.key);
    }
}

TEST(Spake2, AWrongCodeGivesDifferentKeysOnBothSides) {
    Spake2Start joiner = spake2_start_joiner("12345678");
    const PythonSide python_host = python_side('B', "12345679", joiner.message);
    // Finishing does not report a wrong code. It returns a key that the other side does not have,
    // so the mismatch shows only when the two compare something made from their keys.
    EXPECT_NE(hex(spake2_finish(joiner.state, unhex(python_host.message)).view()), python_host.key);

    Spake2Start host = spake2_start_host("12345678");
    const PythonSide python_joiner = python_side('A', "87654321", host.message);
    EXPECT_NE(hex(spake2_finish(host.state, unhex(python_joiner.message)).view()), python_joiner.key);
}

TEST(Spake2, FinishRefusesMalformedMessages) {
    Spake2Start joiner = spake2_start_joiner("12345678");
    Spake2Start host = spake2_start_host("12345678");
    Bytes short_message(host.message.begin(), host.message.end() - 1);
    Bytes long_message = host.message;
    long_message.push_back(0);
    Bytes not_a_point = host.message;
    // The letter and the length stay right, so the refusal has to come from the point itself.
    std::fill(not_a_point.begin() + 1, not_a_point.end(), 0xff);
    // Again the right letter and length. The neutral element is a point on the curve, so it is
    // refused for its order and not for its form.
    Bytes identity(33, 0);
    identity[0] = 'B';
    identity[1] = 1;  // the neutral element: small order
    const struct {
        const char* name;
        Bytes message;
    } cases[] = {
        {"32 bytes", short_message},
        {"34 bytes", long_message},
        {"own side byte", joiner.message},
        {"other side byte",
         [&] {
             Bytes m = host.message;
             // The element is still the host's own; a letter other than the expected 'B' is enough
             // for a refusal.
             m[0] = 'S';
             return m;
         }()},
        {"no curve point", not_a_point},
        {"small order", identity},
        {"own element reflected",
         [&] {
             Bytes m = joiner.message;
             // With the letter changed, the joiner's own element passes a check of the side byte,
             // so finish must also notice that the element is the one it sent.
             m[0] = 'B';
             return m;
         }()},
    };
    // The cases share one error text, so the answer does not tell a peer which check its message
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(error_of([&] { spake2_finish(joiner.state, c.message); }), "invalid code exchange") << c.name;
    // The host refuses its own message sent back.
    EXPECT_EQ(error_of([&] { spake2_finish(host.state, host.message); }), "invalid code exchange");
}

TEST(CodeProof, MatchesOnlyTheSameKeyBindingRoleAndLength) {
    // This is the key of the known-answer test, so the proof below follows from the code 12345678
    // and the two fixed scalars.
    const SecretBytes key(unhex("d54b58dbc8b8b85071593a5c4cf8b89f8d91321392d0521dfa8123843e760e41"));
    const Bytes binding(32, 0x11);
    const Bytes proof = pair_code_proof(key, binding, kHostRole);
    EXPECT_EQ(hex(proof), "472b6e55ac7951fac9fe3e9b86207b7e70a05632affde1d3d4eadb78c61bbf64");
    EXPECT_TRUE(check_pair_code_proof(key, binding, kHostRole, proof));
    // A proof is bound to its role, so a side cannot pass by sending back the proof it has just
    // received.
    EXPECT_FALSE(check_pair_code_proof(key, binding, kJoinerRole, proof));
    EXPECT_FALSE(check_pair_code_proof(key, Bytes(32, 0x12), kHostRole, proof));
    // A comparison that stopped at the shorter length would accept these 31 bytes, and the 33
    // below as well.
    EXPECT_FALSE(check_pair_code_proof(key, binding, kHostRole, ByteView(proof).first(31)));
    Bytes longer = proof;
    longer.push_back(0);
    EXPECT_FALSE(check_pair_code_proof(key, binding, kHostRole, longer));
}

TEST(PairingCode, DrawsAreUniformEightDigits) {
    EXPECT_EQ(pairing_code_from(0), "00000000");
    // The values fit a draw multiplied by 100,000,000 with the high 32 bits taken as the code:
    // 1804 gives 180,400,000,000, which is 42 times 2^32 with 11,373,568 left in the low half.
    EXPECT_EQ(pairing_code_from(1804), "00000042");
    EXPECT_EQ(pairing_code_from(4294967211u), "99999998");
    // The high half here would be 999,999 and the low half 4,198,967,296. With the limit at
    // 3,200,000,000 each code keeps exactly 32 draws, as the products lie 100,000,000 apart;
    // without it some codes would come up more often than others.
    EXPECT_EQ(pairing_code_from(42949672), std::nullopt);  // the low half at 3,200,000,000 or more
    EXPECT_EQ(pairing_code_from(0xffffffffu), std::nullopt);
    // The result of a random draw is not known beforehand, so only its form is checked.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(is_pairing_code(draw_pairing_code()));
    for (const char* bad : {"1234567", "123456789", "1234567a", "1234 678", ""}) EXPECT_FALSE(is_pairing_code(bad));
}

}  // namespace
}  // namespace korvale::pairing
