#pragma once
// Ids as numbers that sort as the ids do.
#include <compare>
#include <cstddef>
#include <cstdint>

#include "base/ids.hpp"

namespace korvale {

// The bytes as two big-endian words, which order as the ids do: a sort of
// many ids compares two words instead of sixteen bytes.
struct UuidWords {
    std::uint64_t high = 0, low = 0;
    auto operator<=>(const UuidWords&) const = default;
};
inline UuidWords uuid_words(const Uuid& id) noexcept {
    UuidWords w;
    for (std::size_t k = 0; k < 8; ++k) {
        w.high = (w.high << 8) | id.bytes[k];
        w.low = (w.low << 8) | id.bytes[8 + k];
    }
    return w;
}

}  // namespace korvale
