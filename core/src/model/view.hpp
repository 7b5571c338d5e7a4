#pragma once
// The projected view of one contact, and which contact a view currently
// holds. Every selection over views uses current_qso as its one test.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "base/ids.hpp"
#include "model/change.hpp"

namespace korvale::model {

// The digest of a variant's head event as text. Every view of a log holds
// one, so the usual form, 64 lower-case hex digits, is kept as its 32 bytes;
// any other text is kept as given. Reads, compares and converts as the text.
class HeadDigest {
public:
    HeadDigest() = default;
    HeadDigest(std::string_view text);
    HeadDigest(const std::string& text) : HeadDigest(std::string_view(text)) {}
    HeadDigest(const char* text) : HeadDigest(std::string_view(text)) {}
    explicit HeadDigest(const std::array<std::uint8_t, 32>& bytes) : value_(bytes) {}
    std::string text() const;
    // The same text without building a string: the held text, or the
    // digits written into buffer.
    std::string_view text(std::array<char, 64>& buffer) const;
    operator std::string() const { return text(); }
    bool empty() const noexcept;
    // Whether it holds the digest's bytes, whose text is hex digits, rather
    // than a text as it was given.
    bool holds_digest() const noexcept { return std::holds_alternative<std::array<std::uint8_t, 32>>(value_); }

    bool operator==(const HeadDigest&) const = default;
    friend bool operator==(const HeadDigest& a, std::string_view b) noexcept { return a.equals(b); }
    friend bool operator==(const HeadDigest& a, const std::string& b) noexcept { return a.equals(b); }
    friend bool operator==(const HeadDigest& a, const char* b) noexcept { return a.equals(b); }

private:
    bool equals(std::string_view text) const noexcept;
    std::variant<std::string, std::array<std::uint8_t, 32>> value_;
};

struct Variant {
    HeadDigest head;  // digest of one current head event
    Uuid author;
    Change change;
    bool operator==(const Variant&) const = default;
};

struct QsoView {
    Uuid id;
    bool deleted = false;
    bool conflict = false;
    std::vector<Variant> variants;   // the first is the current one
    std::vector<std::string> stale;  // channels confirmed against an earlier content
    bool operator==(const QsoView&) const = default;
};

using SharedView = std::shared_ptr<const QsoView>;

// Every view of a log (live, in the trash or in conflict, in any order),
// asked for when a request comes to need them: a session's contact cache
// holds them already, where reading every view again would hold the log
// twice.
using LogViews = std::function<std::shared_ptr<const std::vector<SharedView>>()>;

struct UuidHash {
    std::size_t operator()(const Uuid& id) const noexcept {
        // v4 ids are random already; folding both halves keeps ids that
        // differ only at the end apart too
        std::uint64_t a, b;
        std::memcpy(&a, id.bytes.data(), sizeof a);
        std::memcpy(&b, id.bytes.data() + 8, sizeof b);
        return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ULL));
    }
};
using UuidSet = std::unordered_set<Uuid, UuidHash>;

inline const QsoView& view_of(const QsoView& v) noexcept { return v; }
inline const QsoView& view_of(const SharedView& v) noexcept { return *v; }

// Neither deleted nor in conflict.
inline bool is_live(const QsoView& v) noexcept { return !v.deleted && !v.conflict; }

// The contact of a live view's first variant when it is a put or restore.
// A live view without variants holds no contact.
inline const Qso* current_qso(const QsoView& v) noexcept {
    if (!is_live(v) || v.variants.empty()) return nullptr;
    return v.variants.front().change.contact();
}

// The addresses of the views, in list order: what a pass over views held
// in a list or shared with a contact cache takes alike.
std::vector<const QsoView*> view_pointers(std::span<const QsoView> views);
std::vector<const QsoView*> view_pointers(std::span<const SharedView> views);

// The shared views whose id is in the set, in list order.
std::vector<SharedView> views_with_ids(std::span<const SharedView> views, const UuidSet& ids);

// The band of every current view's contact, repeats kept.
std::vector<std::string> live_contact_bands(std::span<const QsoView> views);

// Comparison keys of the current contacts, then those of the extra contacts
// in ascending id order. The key function is the caller's (the QRZ service
// owns how a key is built).
template <class KeyFn>
auto live_qrz_keys(std::span<const QsoView> views, const std::map<Uuid, Qso>& extra, KeyFn&& key) {
    std::vector<decltype(key(std::declval<const Qso&>()))> out;
    for (const QsoView& v : views)
        if (const Qso* q = current_qso(v)) out.push_back(key(*q));
    for (const auto& entry : extra) out.push_back(key(entry.second));
    return out;
}

// Copies of the contacts whose key is not in the set.
template <class Key, class Compare, class KeyFn>
std::vector<Qso> contacts_not_in_keys(std::span<const Qso> contacts, const std::set<Key, Compare>& keys, KeyFn&& key) {
    std::vector<Qso> out;
    for (const Qso& q : contacts)
        if (!keys.contains(key(q))) out.push_back(q);
    return out;
}

}  // namespace korvale::model
