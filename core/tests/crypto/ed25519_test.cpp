/*
 * Checks signature verification and point decoding against three outside references: published
 * test vectors, a table of chosen encodings, and Python's own arithmetic. The vectors are read
 * from disk, and the table pins how unusual encodings of y are treated. The last test writes our
 * keys, signatures and decoding answers to a temporary file for Python to recompute, and skips
 * itself when Python or its package is absent.
 */
#include "crypto/ed25519.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/encoding.hpp"
#include "base/hash.hpp"
#include "crypto/keys.hpp"
#include "crypto/signature.hpp"
#include "json/value.hpp"
#include "support/paths.hpp"
#include "support/vector_file.hpp"

namespace korvale::crypto {
namespace {

using testing_support::hex;
using testing_support::member;

TEST(Ed25519, AgreesWithWycheproof) {
    std::filesystem::path file = testing_support::vectors_dir() / "wycheproof/ed25519_test.json";
    ASSERT_TRUE(std::filesystem::exists(file)) << "no Wycheproof vectors at " << file;
    std::ifstream in(file, std::ios::binary);
    const json::Value doc = json::parse_value(std::string(std::istreambuf_iterator<char>(in), {}));
    int valid = 0, invalid = 0;
    for (const json::Value& group : member(doc, "testGroups").items()) {
        auto key = hex(member(member(group, "publicKey"), "pk").as_string());
        for (const json::Value& test : member(group, "tests").items()) {
            auto message = hex(member(test, "msg").as_string());
            // Decoded through an optional because a vector may hold hex that does not decode; that
            // counts as a failed verification, not as a broken test.
            auto signature = hex_decode(member(test, "sig").as_string());
            // verify_strict returns nothing on success and the reason as text on failure. Only the
            // presence of a reason is compared, not its wording.
            std::optional<std::string> failed =
                signature ? verify_strict(key, message, *signature) : std::optional<std::string>("bad hex");
            const std::string& result = member(test, "result").as_string();
            SCOPED_TRACE(testing::Message()
                         << "tcId " << member(test, "tcId").as_u64() << " " << member(test, "comment").as_string());
            if (result == "valid") {
                EXPECT_EQ(failed, std::nullopt);
                ++valid;
            } else if (result == "invalid") {
                EXPECT_NE(failed, std::nullopt);
                ++invalid;
            }
        }
    }
    // Guards against a loop that tested nothing: a result other than valid or invalid is passed
    // over in silence above.
    EXPECT_GT(valid, 50);
    EXPECT_GT(invalid, 50);
}

// The first byte is the lowest, so 01 followed by zeros is y = 1. A shorter text leaves the high
// bytes zero; more than 64 digits must not be passed, because the copy is bounded by the input
// alone.
std::array<std::uint8_t, 32> point(std::string_view little_endian_hex) {
    std::array<std::uint8_t, 32> out{};
    auto b = hex(little_endian_hex);
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

// The top bit of the last byte is the sign of x, the rest is y modulo p = 2^255 - 19. So ed ff ..
// 7f is p itself and counts as y = 0, and ef ff .. 7f is p + 2 and fails just as y = 2 does. The
// neutral point has x = 0, yet its encoding with the sign bit set still decompresses. An encoding
// that is no point must not be reported as small order.
TEST(Ed25519, TellsPointsAndSmallOrderApart) {
    struct Case {
        const char* name;
        std::string encoded;
        bool decompresses;
        bool small_order;
    } cases[] = {
        {"neutral", "0100000000000000000000000000000000000000000000000000000000000000", true, true},
        {"neutral, sign bit set", "0100000000000000000000000000000000000000000000000000000000000080", true, true},
        {"order 2 (y = p-1)", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", true, true},
        {"order 4 (y = 0)", "0000000000000000000000000000000000000000000000000000000000000000", true, true},
        {"order 4, y = p", "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", true, true},
        {"order 8", "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05", true, true},
        {"order 8, other y", "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a", true, true},
        {"RFC 8032 key", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", true, false},
        {"y = 2, no point", "0200000000000000000000000000000000000000000000000000000000000000", false, false},
        {"y = p + 2, no point", "efffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = point(c.encoded);
        EXPECT_EQ(point_decompresses(p), c.decompresses);
        EXPECT_EQ(has_small_order(p), c.small_order);
    }
}

// Our signatures, checked by a second implementation (Python's cryptography
// package): key derivation and the signature over tag, zero byte and body;
// and our point decoding, against Python's own integers.
TEST(Ed25519, SignaturesVerifyWithAnIndependentImplementation) {
    // For a point the script asks whether x^2 = (y^2 - 1) / (d y^2 + 1) has a root. It multiplies
    // the two parts instead of dividing, which changes the value only by a square factor, and
    // raises the product to (p - 1) / 2, which gives 1 for a nonzero square. A bad signature makes
    // verify raise, so Python ends with a nonzero status.
    const char* script = R"(import sys
try:
    from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey, Ed25519PublicKey
    from cryptography.hazmat.primitives import serialization
except ImportError:
    print("SKIP"); sys.exit(0)
p = 2**255 - 19
d = (-121665 * pow(121666, -1, p)) % p
for line in sys.stdin:
    if line.startswith("P "):
        _, enc, ours = line.split()
        y = (int.from_bytes(bytes.fromhex(enc), "little") & (2**255 - 1)) % p
        t = (y * y - 1) * (d * y * y + 1) % p
        theirs = "1" if t == 0 or pow(t, (p - 1) // 2, p) == 1 else "0"
        if theirs != ours:
            print("POINT MISMATCH", enc); sys.exit(1)
        continue
    seed, pk, msg, sig = line.split()
    derived = Ed25519PrivateKey.from_private_bytes(bytes.fromhex(seed)).public_key().public_bytes(
        serialization.Encoding.Raw, serialization.PublicFormat.Raw)
    if derived.hex() != pk:
        print("KEY MISMATCH", pk); sys.exit(1)
    Ed25519PublicKey.from_public_bytes(bytes.fromhex(pk)).verify(bytes.fromhex(sig), bytes.fromhex(msg))
print("OK")
)";
    auto dir = std::filesystem::temp_directory_path() / ("korvale-ed25519-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "check.py") << script;
        std::ofstream input(dir / "input.txt");
        const std::string bodies[] = {"{}", R"({"a":"ż\n","b":[1,-2]})", std::string(5000, 'x')};
        const std::string_view tags[] = {tag::event, tag::preset};
        for (const auto& body : bodies) {
            for (const auto& tag : tags) {
                auto secret = generate_secret_hex();
                auto key = signing_key_from_secret(secret);
                input << secret << ' ' << key.public_key_hex() << ' ' << hex_encode(signing_message(tag, body)) << ' '
                      << sign_canonical(key, tag, body) << '\n';
            }
        }
        for (int i = 0; i < 300; ++i) {
            auto encoded = random_bytes(32);
            // A third of the encodings keep only the first byte b random. Without the sign bit, y
            // is then 2^255 - 256 + b, so b = 0xed gives exactly p and a larger b a value past it.
            if (i % 3 == 0) std::fill(encoded.begin() + 1, encoded.end(), 0xff);  // y near or above p
            input << "P " << hex_encode(encoded) << ' ' << (point_decompresses(encoded) ? 1 : 0) << '\n';
        }
    }
    std::string command = "python3 " + (dir / "check.py").string() + " < " + (dir / "input.txt").string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // pclose waits for Python to end, so the directory it reads from can be removed only
    // afterwards.
    int status = ::pclose(pipe);
    std::filesystem::remove_all(dir);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) GTEST_SKIP() << "python3 is not installed";
    // Has to come before the checks below: the script prints SKIP with status 0, and the
    // comparison with OK would fail.
    if (output.rfind("SKIP", 0) == 0) GTEST_SKIP() << "python3 has no cryptography package";
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "OK\n");
}

}  // namespace
}  // namespace korvale::crypto
