#pragma once
// Strict Ed25519 verification. libsodium's verify only answers yes or no, so
// the checks that decide which cause a bad signature reports are made here,
// in a fixed order, and libsodium does the final equation.
#include <optional>
#include <string_view>

#include "base/bytes.hpp"

namespace korvale::crypto {

inline constexpr std::string_view kSignatureError = "signature error";
inline constexpr std::string_view kCannotDecompress = "Cannot decompress Edwards point";
inline constexpr std::string_view kHighScalar = "Cannot use scalar with high-bit set";
inline constexpr std::string_view kEquation = "Verification equation was not satisfied";

// "signature error: <cause>".
std::string signature_failure(std::string_view cause);

// Whether 32 bytes encode a point of edwards25519 (y read modulo p, the top
// bit the sign of x); small-order and non-canonical encodings included.
bool point_decompresses(ByteView encoded);
// Whether the point is one of the eight whose eightfold multiple is neutral.
bool has_small_order(ByteView encoded);

// Nothing when the signature is genuine, else the full error text:
// "signature error" (not 64 bytes) or "signature error: <cause>".
std::optional<std::string> verify_strict(ByteView public_key, ByteView message, ByteView signature);
// The same for a key already known to decompress.
std::optional<std::string> verify_decompressed(ByteView public_key, ByteView message, ByteView signature);
// The same again, with the key's small order already known.
std::optional<std::string> verify_decompressed(ByteView public_key, bool small_order_key, ByteView message,
                                               ByteView signature);

}  // namespace korvale::crypto
