#pragma once
// Ids as numbers that sort as the ids do.
#include <compare>
#include <cstdint>

#include "base/ids.hpp"

namespace korvale {

// The id's two words (Uuid::words) as a value of their own, for lists
// sorted by them.
struct UuidWords {
    std::uint64_t high = 0, low = 0;
    auto operator<=>(const UuidWords&) const = default;
};
inline UuidWords uuid_words(const Uuid& id) noexcept {
    const auto [high, low] = id.words();
    return {high, low};
}

}  // namespace korvale
