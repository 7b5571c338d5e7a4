/*
 * Owns a heap buffer of sensitive bytes and wipes it before it is freed. Copies allocate a buffer
 * of their own, moves hand the pointer over and leave the source empty, and both assignments end
 * in the same wiping of the old contents.
 */
#include "base/secret.hpp"

#include <cstring>
#include <utility>

#include <sodium.h>

namespace korvale {

void secure_zero(void* p, std::size_t n) noexcept {
    if (p != nullptr && n != 0) sodium_memzero(p, n);
}

SecretBytes::SecretBytes(std::size_t size) : data_(size ? new std::uint8_t[size]() : nullptr), size_(size) {}

SecretBytes::SecretBytes(ByteView bytes) : SecretBytes(bytes.size()) {
    if (size_) std::memcpy(data_, bytes.data(), size_);
}

SecretBytes SecretBytes::from_text(std::string_view text) { return SecretBytes(as_bytes(text)); }

SecretBytes SecretBytes::take(Bytes& source) {
    // The copy is made first, so a failed allocation leaves the source untouched.
    SecretBytes out{ByteView(source)};
    secure_zero(source.data(), source.size());
    source.clear();
    // Release the wiped buffer too, so no copy of it lingers in capacity.
    Bytes().swap(source);
    return out;
}

SecretBytes::~SecretBytes() { clear(); }

SecretBytes::SecretBytes(const SecretBytes& other) : SecretBytes(other.view()) {}

SecretBytes& SecretBytes::operator=(const SecretBytes& other) {
    if (this != &other) {
        // Copying before letting go of the old bytes keeps this object unchanged if the allocation
        // throws.
        SecretBytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
        clear();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void SecretBytes::clear() noexcept {
    // Wipe before delete[], while the memory is still owned. The resets below make a second clear
    // harmless.
    secure_zero(data_, size_);
    delete[] data_;
    data_ = nullptr;
    size_ = 0;
}

bool SecretBytes::operator==(const SecretBytes& other) const noexcept {
    // sodium_memcmp takes one length for both buffers, so the sizes must match first.
    if (size_ != other.size_) return false;
    if (size_ == 0) return true;
    return sodium_memcmp(data_, other.data_, size_) == 0;
}

}  // namespace korvale
