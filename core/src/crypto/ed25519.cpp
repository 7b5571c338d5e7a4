#include "crypto/ed25519.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include <openssl/bn.h>
#include <sodium.h>

#include "base/error.hpp"
#include "crypto/sodium.hpp"

namespace korvale::crypto {

void ensure_sodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw Error("cryptography library failed to start");
}

namespace {

struct BnFree {
    void operator()(BIGNUM* b) const noexcept { BN_free(b); }
};
struct CtxFree {
    void operator()(BN_CTX* c) const noexcept { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn bn() {
    Bn b(BN_new());
    if (!b) throw std::bad_alloc();
    return b;
}

Bn bn_dec(const char* text) {
    BIGNUM* b = nullptr;
    if (!BN_dec2bn(&b, text)) throw std::bad_alloc();
    return Bn(b);
}

// Field constants of edwards25519, and the y coordinates of its small-order
// points: 1 (neutral), p-1 (order 2), 0 (order 4), ±y8 (order 8).
struct Curve {
    Bn p = bn_dec("57896044618658097711785492504343953926634992332820282019728792003956564819949");
    Bn d = bn_dec("37095705934669439343138083508754565189542113879843219016388785533085940283555");
    Bn half = bn_dec("28948022309329048855892746252171976963317496166410141009864396001978282409974");
    Bn y8 = bn_dec("2707385501144840649318225287225658788936804267575313519463743609750303402022");
    Bn minus_y8 = bn_dec("55188659117513257062467267217118295137698188065244968500265048394206261417927");
    Bn minus_one = bn_dec("57896044618658097711785492504343953926634992332820282019728792003956564819948");
};

const Curve& curve() {
    static const Curve c;
    return c;
}

// y with the sign bit cleared, reduced modulo p.
Bn read_y(ByteView encoded, BN_CTX* ctx) {
    std::array<std::uint8_t, 32> raw{};
    std::copy_n(encoded.begin(), 32, raw.begin());
    raw[31] &= 0x7f;
    Bn y(BN_lebin2bn(raw.data(), 32, nullptr));
    if (!y || !BN_nnmod(y.get(), y.get(), curve().p.get(), ctx)) throw std::bad_alloc();
    return y;
}

std::unique_ptr<BN_CTX, CtxFree> context() {
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    if (!ctx) throw std::bad_alloc();
    return ctx;
}

// Little-endian L, the order of the base point.
constexpr std::array<std::uint8_t, 32> kOrder = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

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
    const Curve& c = curve();
    auto ctx = context();
    Bn y = read_y(encoded, ctx.get());
    // x² = u / v with u = y² - 1 and v = d·y² + 1 (v is never zero); a root
    // exists exactly when u·v is zero or a square.
    Bn yy = bn(), u = bn(), v = bn(), t = bn();
    bool ok = BN_mod_sqr(yy.get(), y.get(), c.p.get(), ctx.get()) &&
              BN_mod_sub(u.get(), yy.get(), BN_value_one(), c.p.get(), ctx.get()) &&
              BN_mod_mul(v.get(), yy.get(), c.d.get(), c.p.get(), ctx.get()) &&
              BN_mod_add(v.get(), v.get(), BN_value_one(), c.p.get(), ctx.get()) &&
              BN_mod_mul(t.get(), u.get(), v.get(), c.p.get(), ctx.get());
    if (!ok) throw std::bad_alloc();
    if (BN_is_zero(t.get())) return true;
    if (!BN_mod_exp(t.get(), t.get(), c.half.get(), c.p.get(), ctx.get())) throw std::bad_alloc();
    return BN_is_one(t.get());
}

bool has_small_order(ByteView encoded) {
    if (!point_decompresses(encoded)) return false;
    const Curve& c = curve();
    auto ctx = context();
    Bn y = read_y(encoded, ctx.get());
    return BN_is_zero(y.get()) || BN_is_one(y.get()) || BN_cmp(y.get(), c.minus_one.get()) == 0 ||
           BN_cmp(y.get(), c.y8.get()) == 0 || BN_cmp(y.get(), c.minus_y8.get()) == 0;
}

std::optional<std::string> verify_strict(ByteView public_key, ByteView message, ByteView signature) {
    if (public_key.size() != 32 || !point_decompresses(public_key)) return signature_failure(kCannotDecompress);
    if (signature.size() != 64) return std::string(kSignatureError);
    auto r = signature.first(32);
    auto s = signature.subspan(32);
    if (!scalar_is_canonical(s)) return signature_failure(kHighScalar);
    if (!point_decompresses(r) || has_small_order(r) || has_small_order(public_key)) return signature_failure(kEquation);
    ensure_sodium();
    if (crypto_sign_verify_detached(signature.data(), message.data(), message.size(), public_key.data()) != 0)
        return signature_failure(kEquation);
    return std::nullopt;
}

}  // namespace korvale::crypto
