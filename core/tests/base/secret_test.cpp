/*
 * Checks that SecretBytes owns its bytes, empties what it takes from and compares by content, and
 * that secure_zero clears a buffer. The rules against printing and implicit conversion are static
 * assertions, so breaking one stops the build.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>

#include "base/secret.hpp"

namespace korvale {
namespace {

// True when streaming a const T to an ostream compiles, whether directly or through an implicit
// conversion.
template <class T>
concept Printable = requires(std::ostream& o, const T& v) {
    o << v;
};

// A secret must never reach a log by accident.
static_assert(!Printable<SecretBytes>);
static_assert(!std::is_convertible_v<SecretBytes, std::string>);
static_assert(!std::is_convertible_v<SecretBytes, std::string_view>);

TEST(SecretBytes, TakeWipesTheSource) {
    Bytes source = to_bytes("hunter2");
    SecretBytes s = SecretBytes::take(source);
    EXPECT_EQ(s.text(), "hunter2");
    EXPECT_TRUE(source.empty());
    // Clearing a vector leaves its capacity as it was, so zero shows that the source gave up its
    // buffer too.
    EXPECT_EQ(source.capacity(), 0u);
}

TEST(SecretBytes, CopiesMovesAndCompares) {
    const SecretBytes a = SecretBytes::from_text("key material");
    SecretBytes b = a;
    EXPECT_TRUE(a == b);
    // Different addresses show that a copy has storage of its own.
    EXPECT_NE(a.data(), b.data());

    SecretBytes c = std::move(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_TRUE(c == a);

    // The length is the same and only the last letter differs, in case.
    c = SecretBytes::from_text("key materiaL");
    EXPECT_FALSE(c == a);
    c = a;
    EXPECT_TRUE(c == a);
    EXPECT_FALSE(SecretBytes::from_text("key") == a);

    c.clear();
    EXPECT_TRUE(c.empty());
    EXPECT_TRUE(c == SecretBytes());
    EXPECT_EQ(SecretBytes(4).view().size(), 4u);
    EXPECT_EQ(SecretBytes(4).text(), std::string(4, '\0'));
}

TEST(SecureZero, WipesTheBuffer) {
    std::uint8_t buf[16];
    for (auto& b : buf) b = 0x5a;
    secure_zero(buf, sizeof buf);
    for (const auto b : buf) EXPECT_EQ(b, 0);
    secure_zero(nullptr, 0);
}

}  // namespace
}  // namespace korvale
