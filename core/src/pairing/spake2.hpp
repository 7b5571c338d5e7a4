#pragma once
// SPAKE2 over the edwards25519 group with asymmetric sides, the exchange
// under pairing by code. Its constants are those of the SPAKE2 most systems
// ship for this group (M and N from the seeds "M" and "N", the password
// scalar from HKDF-SHA256, the transcript of hashed identities and
// messages), so another implementation can stand on either side.
#include <array>
#include <cstdint>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"

namespace korvale::pairing {

inline constexpr std::string_view kJoinerIdentity = "korvale-joiner-v1";
inline constexpr std::string_view kHostIdentity = "korvale-host-v1";
inline constexpr std::size_t kSpake2MessageSize = 33;

using Point = std::array<std::uint8_t, 32>;

// The blinding elements of side A (M) and side B (N).
extern const Point kSpake2M;
extern const Point kSpake2N;

// A is the joiner, B the host; the side byte opens every message.
enum class Spake2Side : std::uint8_t { a = 'A', b = 'B' };

struct Spake2State {
    Spake2Side side = Spake2Side::a;
    SecretBytes password;
    SecretBytes password_scalar;
    SecretBytes scalar;  // the side's random scalar
    Point element{};     // what this side sent, without its side byte
    std::string_view identity_a = kJoinerIdentity;
    std::string_view identity_b = kHostIdentity;
};

struct Spake2Start {
    Spake2State state;
    Bytes message;  // side byte, then the element
};

// The password's scalar: 48 bytes of HKDF-SHA256 (no salt, info "SPAKE2
// pw") read big-endian, modulo the group order; 32 bytes little-endian.
SecretBytes spake2_password_scalar(ByteView password);

Spake2Start spake2_start_joiner(std::string_view code, std::string_view identity_a = kJoinerIdentity,
                                std::string_view identity_b = kHostIdentity);
Spake2Start spake2_start_host(std::string_view code, std::string_view identity_a = kJoinerIdentity,
                              std::string_view identity_b = kHostIdentity);
// A start with a given 32-byte little-endian scalar below the group order,
// for known answers.
Spake2Start spake2_start_with_scalar(Spake2Side side, std::string_view code, ByteView scalar,
                                     std::string_view identity_a = kJoinerIdentity,
                                     std::string_view identity_b = kHostIdentity);

// The 32-byte shared key. "invalid code exchange" when the message is not
// 33 bytes, comes from this same side, or holds no element of the group's
// prime-order subgroup (or this side's own element back).
SecretBytes spake2_finish(const Spake2State& state, ByteView peer_message);

}  // namespace korvale::pairing
