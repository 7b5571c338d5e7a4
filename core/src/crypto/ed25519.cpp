#include "crypto/ed25519.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <sodium.h>

#include "base/error.hpp"
#include "base/sodium_init.hpp"

namespace korvale::crypto {

namespace {

// Arithmetic modulo p = 2^255 - 19 in five 51-bit limbs; only public
// values pass through it, so it need not run in constant time.
struct Fe {
    std::uint64_t v[5];
};

constexpr std::uint64_t kMask51 = (std::uint64_t{1} << 51) - 1;

Fe fe(std::uint64_t small) { return Fe{{small, 0, 0, 0, 0}}; }

// Limbs back below 2^52 (the value stays the same modulo p).
Fe carry(Fe a) {
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i) {
            a.v[i + 1] += a.v[i] >> 51;
            a.v[i] &= kMask51;
        }
        a.v[0] += 19 * (a.v[4] >> 51);
        a.v[4] &= kMask51;
    }
    return a;
}

// y with the sign bit cleared; may be p or more until reduced.
Fe fe_from_bytes(ByteView b) {
    auto load = [&](int offset) {
        std::uint64_t x = 0;
        for (int i = 7; i >= 0; --i) x = (x << 8) | b[offset + i];
        return x;
    };
    Fe r;
    r.v[0] = load(0) & kMask51;
    r.v[1] = (load(6) >> 3) & kMask51;
    r.v[2] = (load(12) >> 6) & kMask51;
    r.v[3] = (load(19) >> 1) & kMask51;
    r.v[4] = (load(24) >> 12) & kMask51;
    return r;
}

Fe add(const Fe& a, const Fe& b) {
    Fe r;
    for (int i = 0; i < 5; ++i) r.v[i] = a.v[i] + b.v[i];
    return carry(r);
}

Fe sub(const Fe& a, const Fe& b) {
    // Adding 2p keeps every limb from going below zero.
    static constexpr std::uint64_t two_p[5] = {0xfffffffffffdaULL, 0xffffffffffffeULL, 0xffffffffffffeULL,
                                               0xffffffffffffeULL, 0xffffffffffffeULL};
    Fe r;
    for (int i = 0; i < 5; ++i) r.v[i] = a.v[i] + two_p[i] - b.v[i];
    return carry(r);
}

Fe mul(const Fe& a, const Fe& b) {
    using u128 = unsigned __int128;
    const std::uint64_t b1 = 19 * b.v[1], b2 = 19 * b.v[2], b3 = 19 * b.v[3], b4 = 19 * b.v[4];
    u128 t0 = u128(a.v[0]) * b.v[0] + u128(a.v[1]) * b4 + u128(a.v[2]) * b3 + u128(a.v[3]) * b2 + u128(a.v[4]) * b1;
    u128 t1 = u128(a.v[0]) * b.v[1] + u128(a.v[1]) * b.v[0] + u128(a.v[2]) * b4 + u128(a.v[3]) * b3 + u128(a.v[4]) * b2;
    u128 t2 =
        u128(a.v[0]) * b.v[2] + u128(a.v[1]) * b.v[1] + u128(a.v[2]) * b.v[0] + u128(a.v[3]) * b4 + u128(a.v[4]) * b3;
    u128 t3 = u128(a.v[0]) * b.v[3] + u128(a.v[1]) * b.v[2] + u128(a.v[2]) * b.v[1] + u128(a.v[3]) * b.v[0] +
              u128(a.v[4]) * b4;
    u128 t4 = u128(a.v[0]) * b.v[4] + u128(a.v[1]) * b.v[3] + u128(a.v[2]) * b.v[2] + u128(a.v[3]) * b.v[1] +
              u128(a.v[4]) * b.v[0];
    Fe r;
    t1 += static_cast<std::uint64_t>(t0 >> 51);
    r.v[0] = static_cast<std::uint64_t>(t0) & kMask51;
    t2 += static_cast<std::uint64_t>(t1 >> 51);
    r.v[1] = static_cast<std::uint64_t>(t1) & kMask51;
    t3 += static_cast<std::uint64_t>(t2 >> 51);
    r.v[2] = static_cast<std::uint64_t>(t2) & kMask51;
    t4 += static_cast<std::uint64_t>(t3 >> 51);
    r.v[3] = static_cast<std::uint64_t>(t3) & kMask51;
    r.v[0] += 19 * static_cast<std::uint64_t>(t4 >> 51);
    r.v[4] = static_cast<std::uint64_t>(t4) & kMask51;
    r.v[1] += r.v[0] >> 51;
    r.v[0] &= kMask51;
    return r;
}

Fe square_times(Fe a, int n) {
    while (n-- > 0) a = mul(a, a);
    return a;
}

// The unique representative below p, as 32 little-endian bytes.
std::array<std::uint8_t, 32> fe_to_bytes(Fe a) {
    a = carry(a);
    // a < 2^255 + small; subtract p once or twice as needed.
    for (int round = 0; round < 2; ++round) {
        std::uint64_t q = (a.v[0] + 19) >> 51;
        for (int i = 1; i < 5; ++i) q = (a.v[i] + q) >> 51;
        // q is 1 exactly when a >= p.
        a.v[0] += 19 * q;
        for (int i = 0; i < 4; ++i) {
            a.v[i + 1] += a.v[i] >> 51;
            a.v[i] &= kMask51;
        }
        a.v[4] &= kMask51;
    }
    std::array<std::uint8_t, 32> out{};
    unsigned __int128 acc = 0;
    int bits = 0, pos = 0;
    for (int i = 0; i < 5; ++i) {
        acc |= static_cast<unsigned __int128>(a.v[i]) << bits;
        bits += 51;
        while (bits >= 8 && pos < 32) {
            out[pos++] = static_cast<std::uint8_t>(acc);
            acc >>= 8;
            bits -= 8;
        }
    }
    if (pos < 32) out[pos] = static_cast<std::uint8_t>(acc);
    return out;
}

bool is_zero(const Fe& a) {
    auto b = fe_to_bytes(a);
    return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; });
}

// a^((p-1)/2): 1 for a non-zero square, p-1 for a non-square. The usual
// chain to a^(2^252 - 3), since (p-1)/2 = 4·(2^252 - 3) + 2.
Fe legendre(const Fe& z) {
    const Fe z2 = mul(z, z);
    const Fe z9 = mul(square_times(z2, 2), z);
    const Fe z11 = mul(z9, z2);
    const Fe z_5_0 = mul(mul(z11, z11), z9);
    const Fe z_10_0 = mul(square_times(z_5_0, 5), z_5_0);
    const Fe z_20_0 = mul(square_times(z_10_0, 10), z_10_0);
    const Fe z_40_0 = mul(square_times(z_20_0, 20), z_20_0);
    const Fe z_50_0 = mul(square_times(z_40_0, 10), z_10_0);
    const Fe z_100_0 = mul(square_times(z_50_0, 50), z_50_0);
    const Fe z_200_0 = mul(square_times(z_100_0, 100), z_100_0);
    const Fe z_250_0 = mul(square_times(z_200_0, 50), z_50_0);
    const Fe z_252_3 = mul(square_times(z_250_0, 2), z);
    return mul(square_times(z_252_3, 2), z2);
}

Fe curve_d() {
    static const std::array<std::uint8_t, 32> bytes = {0xa3, 0x78, 0x59, 0x13, 0xca, 0x4d, 0xeb, 0x75, 0xab, 0xd8, 0x41,
                                                       0x41, 0x4d, 0x0a, 0x70, 0x00, 0x98, 0xe8, 0x79, 0x77, 0x79, 0x40,
                                                       0xc7, 0x8c, 0x73, 0xfe, 0x6f, 0x2b, 0xee, 0x6c, 0x03, 0x52};
    return fe_from_bytes(bytes);
}

// y of the order-8 points, and p minus it, little-endian.
constexpr std::array<std::uint8_t, 32> kY8 = {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4,
                                              0x89, 0xf2, 0xef, 0x98, 0xf0, 0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6,
                                              0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05};
constexpr std::array<std::uint8_t, 32> kMinusY8 = {0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b,
                                                   0x76, 0x0d, 0x10, 0x67, 0x0f, 0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39,
                                                   0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a};

// Little-endian L, the order of the base point.
constexpr std::array<std::uint8_t, 32> kOrder = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                                 0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

bool scalar_is_canonical(ByteView s) {
    for (int i = 31; i >= 0; --i) {
        if (s[i] != kOrder[i]) return s[i] < kOrder[i];
    }
    return false;  // equal to L
}

}  // namespace

std::string signature_failure(std::string_view cause) {
    std::string text(kSignatureError);
    text += ": ";
    text += cause;
    return text;
}

bool point_decompresses(ByteView encoded) {
    if (encoded.size() != 32) return false;
    // x² = u / v with u = y² - 1 and v = d·y² + 1 (v is never zero); a root
    // exists exactly when u·v is zero or a square.
    const Fe y = fe_from_bytes(encoded);
    const Fe yy = mul(y, y);
    const Fe u = sub(yy, fe(1));
    const Fe v = add(mul(yy, curve_d()), fe(1));
    const Fe t = mul(u, v);
    return is_zero(t) || fe_to_bytes(legendre(t)) == fe_to_bytes(fe(1));
}

namespace {

// For an encoding known to decompress: the eight small-order points are
// exactly those with these y coordinates, whatever the sign bit says.
bool small_order_y(ByteView encoded) {
    using Bytes32 = std::array<std::uint8_t, 32>;
    static const std::array<Bytes32, 5> small = {fe_to_bytes(fe(0)), fe_to_bytes(fe(1)), fe_to_bytes(sub(fe(0), fe(1))),
                                                 kY8, kMinusY8};
    const Bytes32 y = fe_to_bytes(fe_from_bytes(encoded));
    return std::find(small.begin(), small.end(), y) != small.end();
}

}  // namespace

bool has_small_order(ByteView encoded) { return point_decompresses(encoded) && small_order_y(encoded); }

std::optional<std::string> verify_strict(ByteView public_key, ByteView message, ByteView signature) {
    if (public_key.size() != 32 || !point_decompresses(public_key)) return signature_failure(kCannotDecompress);
    return verify_decompressed(public_key, message, signature);
}

std::optional<std::string> verify_decompressed(ByteView public_key, ByteView message, ByteView signature) {
    return verify_decompressed(public_key, small_order_y(public_key), message, signature);
}

std::optional<std::string> verify_decompressed(ByteView public_key, bool small_order_key, ByteView message,
                                               ByteView signature) {
    if (signature.size() != 64) return std::string(kSignatureError);
    auto r = signature.first(32);
    auto s = signature.subspan(32);
    if (!scalar_is_canonical(s)) return signature_failure(kHighScalar);
    // An R that is no curve point needs no test of its own: the equation
    // compares R's bytes with the canonical encoding of a point, which such
    // an R never equals, and the failure has the same text.
    if (small_order_y(r) || small_order_key) return signature_failure(kEquation);
    ensure_sodium();
    if (crypto_sign_verify_detached(signature.data(), message.data(), message.size(), public_key.data()) != 0)
        return signature_failure(kEquation);
    return std::nullopt;
}

}  // namespace korvale::crypto
