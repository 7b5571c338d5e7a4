#pragma once
// Keys of many contacts held in one buffer, each given a small number the
// first time it is seen. A check compares hundreds of thousands of keys of
// five or so short texts; a string per part and a node per key would cost
// more than the comparisons themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvale::qrz {

class KeyTable {
public:
    static constexpr std::uint32_t npos = UINT32_MAX;

    // The key's number: an old one, or the next one for a new key.
    std::uint32_t intern(std::string_view key) { return intern(key, hash(key)); }
    // As above with the key's hash made before, and the slot that hash
    // asks for fetched early: a pass over many keys hides the table's
    // cache miss behind the work on the next key.
    static std::uint64_t hash(std::string_view key) noexcept;
    void prefetch(std::uint64_t hash) const noexcept {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
    std::uint32_t intern(std::string_view key, std::uint64_t hash);
    // The key's number, or npos when it was never added.
    std::uint32_t find(std::string_view key) const noexcept;
    std::string_view key(std::uint32_t id) const noexcept {
        return std::string_view(arena_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }
    std::size_t size() const noexcept { return hashes_.size(); }
    bool empty() const noexcept { return hashes_.empty(); }
    void reserve(std::size_t keys);

private:
    std::size_t slot_of(std::string_view key, std::uint64_t hash) const noexcept;
    static std::uint32_t held(std::uint64_t slot) noexcept { return static_cast<std::uint32_t>(slot); }
    static std::uint64_t slot(std::uint32_t id, std::uint64_t hash) noexcept {
        return (hash & 0xFFFF'FFFF'0000'0000ULL) | (id + 1);
    }
    void grow();

    std::string arena_;
    std::vector<std::uint32_t> starts_{0};  // key i is arena_[starts_[i], starts_[i + 1])
    std::vector<std::uint64_t> hashes_;
    // Key number + 1 in the low half, 0 when free; the high half of the
    // key's hash above it, so that most probes of other keys end without
    // reading their hash or bytes elsewhere.
    std::vector<std::uint64_t> slots_;
};

}  // namespace korvale::qrz
