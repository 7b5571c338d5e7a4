/*
 * Packs head digests and makes simple lists from views. A text is packed whenever it has the
 * 64-digit lower-case form, so equal texts end up in the same alternative and the defaulted
 * comparison of two heads agrees with comparing their texts. The list functions keep the order of
 * their input.
 */
#include "model/view.hpp"

#include "base/encoding.hpp"

namespace korvale::model {

namespace {

constexpr std::size_t kPackedDigits = 64;

// Upper-case digits are not the digest's own form: such a text stays text.
int lower_hex_value(char c) noexcept {
    return c >= 'A' && c <= 'F' ? -1 : hex_digit_value(static_cast<unsigned char>(c));
}

}  // namespace

HeadDigest::HeadDigest(std::string_view text) {
    std::array<std::uint8_t, 32> bytes{};
    bool packed = text.size() == kPackedDigits;
    if (packed) {
        // Every view's head passes here: all pairs read, then judged once.
        int refused = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const int hi = lower_hex_value(text[2 * i]), lo = lower_hex_value(text[2 * i + 1]);
            // A refused digit is negative, and or-ing keeps its sign bit: -1 | 10 is still -1, so
            // one bad digit anywhere shows in the test after the loop.
            refused |= hi | lo;
            // The digits 'a' and 'f' give 10 * 16 + 15 = 175. After a refused digit the number
            // means nothing, but then the whole array is dropped.
            bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        packed = refused >= 0;
    }
    if (packed)
        value_ = bytes;
    else
        value_ = std::string(text);
}

std::string HeadDigest::text() const {
    std::array<char, kPackedDigits> buffer;
    return std::string(text(buffer));
}

// The result points into buffer for a packed digest and into this object for a held text, so both
// must outlive it.
std::string_view HeadDigest::text(std::array<char, 64>& buffer) const {
    if (const auto* s = std::get_if<std::string>(&value_)) return *s;
    hex_encode_to(std::get<1>(value_), buffer.data());
    return {buffer.data(), buffer.size()};
}

// A default-made head holds an empty string, the variant's first alternative; packed bytes never
// count as empty.
bool HeadDigest::empty() const noexcept {
    const auto* s = std::get_if<std::string>(&value_);
    return s != nullptr && s->empty();
}

bool HeadDigest::equals(std::string_view text) const noexcept {
    if (const auto* s = std::get_if<std::string>(&value_)) return *s == text;
    if (text.size() != kPackedDigits) return false;
    const auto& bytes = std::get<1>(value_);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // An upper-case digit gives -1 and so never matches, in line with the constructor, which
        // keeps such a text unpacked.
        const int hi = lower_hex_value(text[2 * i]), lo = lower_hex_value(text[2 * i + 1]);
        if (hi < 0 || lo < 0 || bytes[i] != hi * 16 + lo) return false;
    }
    return true;
}

std::vector<const QsoView*> view_pointers(std::span<const QsoView> views) {
    std::vector<const QsoView*> out;
    out.reserve(views.size());
    for (const QsoView& v : views) out.push_back(&v);
    return out;
}

std::vector<const QsoView*> view_pointers(std::span<const SharedView> views) {
    std::vector<const QsoView*> out;
    out.reserve(views.size());
    for (const SharedView& v : views) out.push_back(v.get());
    return out;
}

std::vector<SharedView> views_with_ids(std::span<const SharedView> views, const UuidSet& ids) {
    std::vector<SharedView> out;
    if (ids.empty()) return out;
    for (const SharedView& v : views)
        if (ids.contains(v->id)) out.push_back(v);
    return out;
}

std::vector<std::string> live_contact_bands(std::span<const QsoView> views) {
    std::vector<std::string> out;
    for (const QsoView& v : views)
        if (const Qso* q = current_qso(v)) out.push_back(q->band);
    return out;
}

}  // namespace korvale::model
