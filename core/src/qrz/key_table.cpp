/*
 * Numbers keys through an open-addressing table whose slots refer to one shared byte arena. Adding
 * and finding both settle on a slot through slot_of, which starts at the low hash bits and steps
 * on until it meets the key or a free slot. Growth rebuilds only the slots, so numbers already
 * given out stay valid.
 */
#include "qrz/key_table.hpp"

#include <algorithm>
#include <bit>
#include <functional>

namespace korvale::qrz {

std::uint64_t KeyTable::hash(std::string_view key) noexcept { return std::hash<std::string_view>{}(key); }

std::size_t KeyTable::slot_of(std::string_view key, std::uint64_t hash) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = hash & 0xFFFF'FFFF'0000'0000ULL;
    // Ends because intern keeps at least half of the slots free.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint64_t s = slots_[at];
        const std::uint32_t id = held(s);
        if (id == 0) return at;
        if ((s & 0xFFFF'FFFF'0000'0000ULL) == tag && this->key(id - 1) == key) return at;
    }
}

void KeyTable::reserve(std::size_t keys) {
    hashes_.reserve(keys);
    starts_.reserve(keys + 1);
    const std::size_t wanted = std::bit_ceil(keys * 2 + 16);
    if (wanted <= slots_.size()) return;
    slots_.assign(wanted, 0);
    const std::size_t mask = wanted - 1;
    // Stored keys are distinct, so their saved hashes place them without comparing bytes.
    for (std::uint32_t id = 0; id < hashes_.size(); ++id) {
        std::size_t at = hashes_[id] & mask;
        while (held(slots_[at]) != 0) at = (at + 1) & mask;
        slots_[at] = slot(id, hashes_[id]);
    }
}

void KeyTable::grow() { reserve(std::max<std::size_t>(size() * 2, 16)); }

std::uint32_t KeyTable::intern(std::string_view key, std::uint64_t hash) {
    // Must come before the probe, since growing moves slots: 64 slots take 32 keys, then the next
    // call grows to 256.
    if ((size() + 1) * 2 > slots_.size()) grow();
    const std::size_t at = slot_of(key, hash);
    if (held(slots_[at]) != 0) return held(slots_[at]) - 1;
    const auto id = static_cast<std::uint32_t>(size());
    arena_.append(key);
    starts_.push_back(static_cast<std::uint32_t>(arena_.size()));
    hashes_.push_back(hash);
    slots_[at] = slot(id, hash);
    return id;
}

std::uint32_t KeyTable::find(std::string_view key) const noexcept {
    // Without slots the mask would wrap around.
    if (slots_.empty()) return npos;
    const std::uint32_t id = held(slots_[slot_of(key, hash(key))]);
    return id == 0 ? npos : id - 1;
}

}  // namespace korvale::qrz
