/*
 * Implements SPAKE2 over the Ed25519 group with libsodium. Each side hides a random element behind
 * a blinding point multiplied by a scalar made from the code; spake2_finish removes the peer's
 * blinding, computes the shared element and hashes the transcript into the key. The state from a
 * start call must be kept for the finish, and the two devices must take opposite sides: the joiner
 * a, the host b. Different codes give different keys, not an error.
 */
#include "pairing/spake2.hpp"

#include <sodium.h>

#include <algorithm>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/sodium_init.hpp"
#include "pairing/messages.hpp"

namespace korvale::pairing {

// Both devices must hold the same two points, M for side a and N for side b, because each takes
// away the blinding that the other added.
const Point kSpake2M{0x15, 0xcf, 0xd1, 0x8e, 0x38, 0x59, 0x52, 0x98, 0x2b, 0x6a, 0x8f, 0x8c, 0x78, 0x54, 0x96, 0x3b,
                     0x58, 0xe3, 0x43, 0x88, 0xc8, 0xe6, 0xda, 0xe8, 0x91, 0xdb, 0x75, 0x64, 0x81, 0xa0, 0x23, 0x12};
const Point kSpake2N{0xf0, 0x4f, 0x2e, 0x7e, 0xb7, 0x34, 0xb2, 0xa8, 0xf8, 0xb4, 0x72, 0xea, 0xf9, 0xc3, 0xc6, 0x32,
                     0x57, 0x6a, 0xc6, 0x4a, 0xea, 0x65, 0x0b, 0x49, 0x6a, 0x8a, 0x20, 0xff, 0x00, 0xe5, 0x83, 0xc3};

namespace {

constexpr std::string_view kPasswordInfo = "SPAKE2 pw";

const Point& blinding_of(Spake2Side side) { return side == Spake2Side::a ? kSpake2M : kSpake2N; }
Spake2Side other(Spake2Side side) { return side == Spake2Side::a ? Spake2Side::b : Spake2Side::a; }

}  // namespace

SecretBytes spake2_password_scalar(ByteView password) {
    ensure_sodium();
    // HKDF-SHA256: an empty salt is the hash length of zeros.
    const Bytes salt(32, 0);
    const Digest prk_digest = hmac_sha256(salt, password);
    SecretBytes prk(ByteView(prk_digest.data(), prk_digest.size()));
    Bytes block(kPasswordInfo.begin(), kPasswordInfo.end());
    block.push_back(1);
    SecretBytes first(hmac_sha256(prk.view(), block));
    Bytes second_input(first.view().begin(), first.view().end());
    second_input.insert(second_input.end(), kPasswordInfo.begin(), kPasswordInfo.end());
    second_input.push_back(2);
    SecretBytes second(hmac_sha256(prk.view(), second_input));
    secure_zero(second_input.data(), second_input.size());
    // 48 bytes big-endian become 64 little-endian for the reduction.
    SecretBytes wide(64);
    // The byte order is reversed across both blocks: i = 0 puts first[0] at wide[47], and i = 47
    // puts second[15] at wide[0]. Bytes 48 to 63 are not written here, so the value relies on them
    // being zero.
    for (std::size_t i = 0; i < 48; ++i) {
        const std::uint8_t byte = i < 32 ? first.data()[i] : second.data()[i - 32];
        wide.data()[47 - i] = byte;
    }
    SecretBytes scalar(32);
    crypto_core_ed25519_scalar_reduce(scalar.data(), wide.data());
    return scalar;
}

Spake2Start spake2_start_with_scalar(Spake2Side side, std::string_view code, ByteView scalar,
                                     std::string_view identity_a, std::string_view identity_b) {
    ensure_sodium();
    if (scalar.size() != 32) throw Error("invalid SPAKE2 scalar");
    Spake2Start out;
    Spake2State& s = out.state;
    s.side = side;
    s.identity_a = identity_a;
    s.identity_b = identity_b;
    s.password = SecretBytes(as_bytes(code));
    s.password_scalar = spake2_password_scalar(s.password.view());
    s.scalar = SecretBytes(scalar);
    Point own{}, blind{};
    // The element is scalar · base + w · blinding. The scalars go in unclamped here and in
    // spake2_finish alike; clamping w in one place only would leave part of the blinding behind.
    if (crypto_scalarmult_ed25519_base_noclamp(own.data(), s.scalar.data()) != 0 ||
        crypto_scalarmult_ed25519_noclamp(blind.data(), s.password_scalar.data(), blinding_of(side).data()) != 0 ||
        crypto_core_ed25519_add(s.element.data(), own.data(), blind.data()) != 0)
        throw Error("SPAKE2 start failed");
    out.message.push_back(static_cast<std::uint8_t>(side));
    out.message.insert(out.message.end(), s.element.begin(), s.element.end());
    return out;
}

namespace {

Spake2Start start_random(Spake2Side side, std::string_view code, std::string_view identity_a,
                         std::string_view identity_b) {
    ensure_sodium();
    SecretBytes scalar(32);
    do {
        crypto_core_ed25519_scalar_random(scalar.data());
    } while (std::all_of(scalar.data(), scalar.data() + 32, [](std::uint8_t b) { return b == 0; }));
    return spake2_start_with_scalar(side, code, scalar.view(), identity_a, identity_b);
}

}  // namespace

Spake2Start spake2_start_joiner(std::string_view code, std::string_view identity_a, std::string_view identity_b) {
    return start_random(Spake2Side::a, code, identity_a, identity_b);
}

Spake2Start spake2_start_host(std::string_view code, std::string_view identity_a, std::string_view identity_b) {
    return start_random(Spake2Side::b, code, identity_a, identity_b);
}

SecretBytes spake2_finish(const Spake2State& state, ByteView peer_message) {
    ensure_sodium();
    // The size is tested first, so an empty message is never indexed. The first byte must name the
    // other side, which refuses a message made for the same side.
    if (peer_message.size() != kSpake2MessageSize || peer_message[0] != static_cast<std::uint8_t>(other(state.side)))
        throw Error(std::string(messages::kInvalidExchange.en));
    Point peer{};
    std::copy(peer_message.begin() + 1, peer_message.end(), peer.begin());
    if (!crypto_core_ed25519_is_valid_point(peer.data()) || peer == state.element)
        throw Error(std::string(messages::kInvalidExchange.en));
    // K = scalar · (peer − w · the peer side's blinding)
    Point unblind{}, base{};
    SecretBytes shared(32);
    // For side a the peer sent y · base + w · N; taking off w · N and multiplying by x gives xy ·
    // base. Side b reaches the same element from x · base + w · M.
    if (crypto_scalarmult_ed25519_noclamp(unblind.data(), state.password_scalar.data(),
                                          blinding_of(other(state.side)).data()) != 0 ||
        crypto_core_ed25519_sub(base.data(), peer.data(), unblind.data()) != 0 ||
        crypto_scalarmult_ed25519_noclamp(shared.data(), state.scalar.data(), base.data()) != 0)
        throw Error(std::string(messages::kInvalidExchange.en));
    // Side a's element goes first on both devices; ordering by own and peer would give two
    // different keys.
    const Point& x = state.side == Spake2Side::a ? state.element : peer;
    const Point& y = state.side == Spake2Side::a ? peer : state.element;
    Sha256 transcript;
    // Hashing the password and the identities first makes all six parts 32 bytes, 192 in total, so
    // no lengths or separators are needed.
    transcript.update(sha256(state.password.view()));
    transcript.update(sha256(state.identity_a));
    transcript.update(sha256(state.identity_b));
    transcript.update(ByteView(x.data(), x.size()));
    transcript.update(ByteView(y.data(), y.size()));
    transcript.update(shared.view());
    Digest key = transcript.finish();
    SecretBytes out(ByteView(key.data(), key.size()));
    secure_zero(key.data(), key.size());
    return out;
}

}  // namespace korvale::pairing
