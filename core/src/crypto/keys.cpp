/*
 * Turns key texts into bytes and back, and derives public keys, signatures, fingerprints and the
 * pairing code from them. Incoming texts go through one decoder that requires exactly 32 bytes of
 * hex, so a wrong length or digit throws before libsodium sees it. Code that calls libsodium
 * directly first runs ensure_sodium, or works on a SigningKey whose constructor did.
 */
#include "crypto/keys.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <sodium.h>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/sodium_init.hpp"

namespace korvale::crypto {

namespace {

// Decodes into a buffer that is wiped whatever happens to the caller; the
// decoder itself wipes what it decoded when it fails.
SecretBytes decode_key_text(std::string_view text) {
    auto decoded = hex_decode_exact(text, 32);
    if (!decoded) throw Error(decoded.error());
    return SecretBytes::take(*decoded);
}

}  // namespace

std::string generate_secret_hex() {
    SecretBytes seed(32);
    random_bytes(std::span<std::uint8_t>(seed.data(), seed.size()));
    return hex_encode(seed.view());
}

SecretBytes decode_secret_hex(std::string_view secret) { return decode_key_text(secret); }

std::string public_key_hex_from_secret(std::string_view secret) {
    return signing_key_from_secret(secret).public_key_hex();
}

SigningKey::SigningKey(const SecretBytes& seed) : secret_(crypto_sign_SECRETKEYBYTES) {
    // libsodium reads a fixed 32 bytes from the seed pointer and is told no length, so a shorter
    // buffer has to stop here.
    if (seed.size() != crypto_sign_SEEDBYTES) throw Error("Invalid string length");
    ensure_sodium();
    // libsodium expands the seed in the output buffer and overwrites the
    // expanded half with the seed and public key before returning.
    crypto_sign_seed_keypair(public_.data(), secret_.data(), seed.data());
    public_hex_ = hex_encode(public_);
}

Signature SigningKey::sign(ByteView message) const {
    Signature signature{};
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret_.data());
    return signature;
}

SigningKey signing_key_from_secret(std::string_view secret) { return SigningKey(decode_key_text(secret)); }

PublicKey parse_public_key(std::string_view text) {
    // Refusing upper case leaves each key one accepted text. VerifyingKey compares signers as text
    // and would take AB... and ab... for different keys.
    if (text.size() != 64 || std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        throw Error(std::string(kPublicKeyForm));
    auto bytes = decode_key_text(text);
    PublicKey key{};
    std::copy(bytes.view().begin(), bytes.view().end(), key.begin());
    return key;
}

std::string key_fingerprint(std::string_view public_key) {
    // Hashing the decoded bytes rather than the text gives both letter cases the same fingerprint.
    auto bytes = decode_key_text(public_key);
    return sha256_hex(bytes.view()).substr(0, 24);
}

std::string pairing_comparison_code(ByteView binding) {
    Sha256 hash;
    hash.update(std::string_view("korvale/pairing/1"));
    hash.update(binding);
    auto digest = hash.finish();
    // The first four digest bytes are read big-endian: 00 0F 42 41 is 1000001, which leaves 1 and
    // prints as "000001".
    std::uint32_t head = (std::uint32_t{digest[0]} << 24) | (std::uint32_t{digest[1]} << 16) |
                         (std::uint32_t{digest[2]} << 8) | std::uint32_t{digest[3]};
    char out[8];
    std::snprintf(out, sizeof out, "%06u", static_cast<unsigned>(head % 1000000u));
    return out;
}

std::string x25519_public_key_hex(const SecretBytes& secret) {
    if (secret.size() != crypto_scalarmult_curve25519_SCALARBYTES) throw Error("Invalid string length");
    ensure_sodium();
    PublicKey out{};
    if (crypto_scalarmult_curve25519_base(out.data(), secret.data()) != 0) throw Error("invalid transport key");
    return hex_encode(out);
}

}  // namespace korvale::crypto
