#pragma once
// Key material and passwords. The buffer zeroes itself when it goes away and
// has no way to be printed; take the bytes explicitly with view().
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.hpp"

namespace korvale {

class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);  // zero-filled
    explicit SecretBytes(ByteView bytes);
    static SecretBytes from_text(std::string_view text);
    // Takes the bytes and wipes the source.
    static SecretBytes take(Bytes& source);
    ~SecretBytes();

    SecretBytes(const SecretBytes& other);
    SecretBytes& operator=(const SecretBytes& other);
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;

    std::uint8_t* data() noexcept { return data_; }
    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    ByteView view() const noexcept { return {data_, size_}; }
    std::string_view text() const noexcept { return {reinterpret_cast<const char*>(data_), size_}; }
    void clear() noexcept;

    // Constant time.
    bool operator==(const SecretBytes& other) const noexcept;

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Wipes memory in a way the optimiser keeps.
void secure_zero(void* p, std::size_t n) noexcept;

}  // namespace korvale
