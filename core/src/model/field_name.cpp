#include "model/field_name.hpp"

#include <array>
#include <atomic>
#include <mutex>
#include <ostream>

namespace korvale::model {
namespace {

// Room for far more names than any log uses (ADIF defines a few hundred,
// each program adds its own), small enough that made-up names cost little:
// past it, and for names longer than any ADIF field name, a field keeps
// its own copy.
constexpr std::size_t kSlots = 8192;
constexpr std::size_t kMostNames = kSlots / 2;
constexpr std::size_t kLongestShared = 64;

// Open addressing, read without a lock: a slot once filled never changes,
// so a reader that finds a name needs no more than the acquiring load.
struct NameTable {
    std::array<std::atomic<const std::string*>, kSlots> slots{};
    std::mutex adding;
    std::size_t count = 0;  // guarded by adding
};

NameTable& table() {
    static NameTable names;
    return names;
}

const std::string& empty_name() {
    static const std::string empty;
    return empty;
}

std::size_t name_hash(std::string_view text) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// The shared copy of the name, or null when the table does not take it.
const std::string* shared_name(std::string_view text) {
    if (text.size() > kLongestShared) return nullptr;
    NameTable& names = table();
    const std::size_t start = name_hash(text) & (kSlots - 1);
    std::size_t at = start;
    for (;;) {
        const std::string* held = names.slots[at].load(std::memory_order_acquire);
        if (!held) break;
        if (*held == text) return held;
        at = (at + 1) & (kSlots - 1);
    }
    // Not there yet: look again under the lock from where the search
    // stopped, since another thread may have added it (or others) since.
    std::lock_guard lock(names.adding);
    for (;;) {
        const std::string* held = names.slots[at].load(std::memory_order_relaxed);
        if (!held) break;
        if (*held == text) return held;
        at = (at + 1) & (kSlots - 1);
    }
    if (names.count >= kMostNames) return nullptr;
    // Kept for the life of the process: fields anywhere may point to it.
    const std::string* added = new std::string(text);
    names.slots[at].store(added, std::memory_order_release);
    ++names.count;
    return added;
}

}  // namespace

FieldName::FieldName() noexcept : bits_(reinterpret_cast<std::uintptr_t>(&empty_name())) {}

FieldName::FieldName(std::string_view text) {
    if (text.empty()) {
        bits_ = reinterpret_cast<std::uintptr_t>(&empty_name());
    } else if (const std::string* held = shared_name(text)) {
        bits_ = reinterpret_cast<std::uintptr_t>(held);
    } else {
        bits_ = reinterpret_cast<std::uintptr_t>(new std::string(text)) | kOwned;
    }
}

FieldName::FieldName(const FieldName& other) : bits_(other.bits_) {
    if (!other.shared()) bits_ = reinterpret_cast<std::uintptr_t>(new std::string(other.str())) | kOwned;
}

FieldName::FieldName(FieldName&& other) noexcept : bits_(other.bits_) {
    other.bits_ = reinterpret_cast<std::uintptr_t>(&empty_name());
}

FieldName& FieldName::operator=(const FieldName& other) {
    if (this != &other) *this = FieldName(other);
    return *this;
}

FieldName& FieldName::operator=(FieldName&& other) noexcept {
    if (this != &other) {
        if (!shared()) delete &str();
        bits_ = other.bits_;
        other.bits_ = reinterpret_cast<std::uintptr_t>(&empty_name());
    }
    return *this;
}

FieldName::~FieldName() {
    if (!shared()) delete &str();
}

std::ostream& operator<<(std::ostream& out, const FieldName& name) { return out << name.str(); }

}  // namespace korvale::model
