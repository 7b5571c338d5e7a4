/*
 * Checks the hash, the keyed hash, the byte comparison and the random source against published
 * vectors and against each other. A Sha256 object takes input through update and is closed by
 * finish, after which update, finish and copy throw. The one-call sha256_hex is pinned by known
 * digests first and then serves as the reference for the streaming tests.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"

namespace korvale {
namespace {

std::string hex(const Digest& d) { return hex_encode(ByteView(d)); }

TEST(Sha256, KnownVectors) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The input is 56 bytes long. With the nine bytes that padding needs at least, it no longer
    // fits one 64-byte block, so a second block is hashed.
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, StreamingMatchesOneShotWhereverTheInputIsSplit) {
    std::string data;
    // The cast wraps the product to one byte, and as 7 is odd, 256 steps in a row give every byte
    // value once, zero included.
    for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 7));
    const std::string expected = sha256_hex(data);
    // 63, 64 and 65 lie around the 64-byte block boundary, while 0 and 1000 make one of the two
    // updates empty.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                  std::size_t{999}, std::size_t{1000}}) {
        Sha256 h;
        h.update(std::string_view(data).substr(0, cut));
        h.update(std::string_view(data).substr(cut));
        EXPECT_EQ(hex(h.finish()), expected) << "cut at " << cut;
    }
}

TEST(Sha256, ACopyGoesOnApartFromItsOriginal) {
    Sha256 h;
    h.update("ab");
    // The copy is taken after ab was fed in, so each object must carry that state on its own: one
    // ends as abc, the other as abd.
    Sha256 copy = h.copy();
    h.update("c");
    copy.update("d");
    EXPECT_EQ(hex(h.finish()), sha256_hex("abc"));
    EXPECT_EQ(hex(copy.finish()), sha256_hex("abd"));
    EXPECT_THROW((void)h.copy(), Error);
}

TEST(Sha256, FinishedDigestRefusesMore) {
    Sha256 h;
    h.update("abc");
    Sha256 moved = std::move(h);
    EXPECT_EQ(hex(moved.finish()), sha256_hex("abc"));
    EXPECT_THROW(moved.update("x"), Error);
    EXPECT_THROW(moved.finish(), Error);
}

TEST(HmacSha256, Rfc4231Vectors) {
    struct Case {
        Bytes key;
        std::string data;
        std::string_view mac;
    };
    const Case cases[] = {
        {Bytes(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {to_bytes("Jefe"), "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        // A key longer than the block is hashed first.
        {Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(hmac_sha256(ByteView(c.key), as_bytes(c.data))), c.mac);
    EXPECT_EQ(hex(hmac_sha256({}, {})), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

TEST(ConstantTimeEqual, ComparesContentsAndLength) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // The third row has equal bytes as far as the shorter text goes, so only the length tells the
    // two apart.
    const Case cases[] = {{"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false}, {"", "", true}};
    for (const auto& c : cases) EXPECT_EQ(constant_time_equal(as_bytes(c.a), as_bytes(c.b)), c.equal);
}

TEST(RandomBytes, FillsFromManyThreadsAtOnce) {
    // The first calls race to initialise the library.
    std::vector<Bytes> results(8);
    std::vector<std::thread> threads;
    // Each thread writes just its own element, and the vector is sized beforehand, so no lock is
    // needed. The joins must come before the results are read.
    for (auto& r : results) threads.emplace_back([&r] { r = random_bytes(32); });
    for (auto& t : threads) t.join();
    std::set<Bytes> distinct(results.begin(), results.end());
    EXPECT_EQ(distinct.size(), results.size());
    for (const auto& r : results) EXPECT_EQ(r.size(), 32u);
    EXPECT_TRUE(random_bytes(0).empty());
}

}  // namespace
}  // namespace korvale
