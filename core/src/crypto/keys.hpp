#pragma once
// Key texts: secrets are 64 hex digits of either case, public keys 64
// lower-case hex digits. Every function throws korvale::Error with the hex
// decoder's text, and no error ever carries key material.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"

namespace korvale::crypto {

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

inline constexpr std::string_view kPublicKeyForm = "public key must be lowercase hex of 32 bytes";

// 32 fresh random bytes as 64 lower-case hex digits.
std::string generate_secret_hex();

// The 32 bytes of a secret text ("Odd number of digits", "Invalid string
// length", "Invalid character 'g' at position 3").
SecretBytes decode_secret_hex(std::string_view secret);

// The Ed25519 public key of a secret seed, as lower-case hex.
std::string public_key_hex_from_secret(std::string_view secret);

// An Ed25519 key pair; its secret half is wiped when it goes away.
class SigningKey {
public:
    explicit SigningKey(const SecretBytes& seed);
    const PublicKey& public_key() const noexcept { return public_; }
    const std::string& public_key_hex() const noexcept { return public_hex_; }
    // Pure Ed25519 (no context, no prehash); deterministic.
    Signature sign(ByteView message) const;

private:
    SecretBytes secret_;  // seed then public key, as libsodium keeps it
    PublicKey public_{};
    std::string public_hex_;
};

SigningKey signing_key_from_secret(std::string_view secret);

// Strict: exactly 64 characters with no upper-case letter, else
// kPublicKeyForm; a remaining bad character gives the hex decoder's text.
// The bytes are not checked to be a curve point.
PublicKey parse_public_key(std::string_view text);

// The first 12 bytes of the SHA-256 of the key, as 24 hex digits. Reads the
// key like a secret, so upper case is accepted.
std::string key_fingerprint(std::string_view public_key);

// Six decimal digits both pairing devices show for the same session binding.
std::string pairing_comparison_code(ByteView binding);

// The X25519 public key (base point u = 9) of a 32-byte transport secret.
std::string x25519_public_key_hex(const SecretBytes& secret);

}  // namespace korvale::crypto
