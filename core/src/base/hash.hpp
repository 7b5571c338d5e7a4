#pragma once
// SHA-256 and HMAC-SHA256 (OpenSSL), secure random bytes (libsodium).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace korvale {

using Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(ByteView data);
    void update(std::string_view data) { update(as_bytes(data)); }
    Digest finish();  // the object may not be updated afterwards
    // A digest in the same state, to be continued apart from this one.
    Sha256 copy() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

Digest sha256(ByteView data);
inline Digest sha256(std::string_view data) { return sha256(as_bytes(data)); }
std::string sha256_hex(ByteView data);  // lower-case hex
inline std::string sha256_hex(std::string_view data) { return sha256_hex(as_bytes(data)); }

Digest hmac_sha256(ByteView key, ByteView data);

// Fills from the operating system's secure source.
void random_bytes(std::span<std::uint8_t> out);
Bytes random_bytes(std::size_t n);

// Comparison whose time does not depend on where the inputs differ.
bool constant_time_equal(ByteView a, ByteView b) noexcept;

}  // namespace korvale
