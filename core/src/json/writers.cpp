// The writers of a value tree (compact, pretty, sorted, canonical, digest)
// and the JSON-value emitter.
#include <algorithm>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "json/detail/members.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace korvale::json {

void ValueEmitter::put(Value v) {
    if (stack_.empty()) {
        result_ = std::move(v);
        return;
    }
    Open& top = stack_.back();
    if (top.value.is_array())
        top.value.push_back(std::move(v));
    else
        top.value.push_back(std::move(top.key), std::move(v));
}

void ValueEmitter::pop() {
    Value v = std::move(stack_.back().value);
    stack_.pop_back();
    // Sorted once at the close: large maps stay n log n.
    if (sorted_ && v.is_object()) detail::sort_unique(v.members());
    put(std::move(v));
}

std::string write_compact(const Value& v) {
    std::string out;
    CompactEmitter<std::string> e(out);
    emit(e, v);
    return out;
}

std::string write_pretty(const Value& v) {
    std::string out;
    PrettyEmitter<std::string> e(out);
    emit(e, v);
    return out;
}

void CanonicalEmitter::floating(double) { throw Error("canonical JSON has no floating-point form"); }

void ReorderingEmitter::begin_object() {
    CompactEmitter::begin_object();
    objects_.push_back(members_.size());
}

void ReorderingEmitter::begin_object_in_order() {
    CompactEmitter::begin_object();
    objects_.push_back(kInOrder);
}

TextBuffer::TextBuffer(std::string& s) : s_(s) { grow(0); }

void TextBuffer::grow(std::size_t n) {
    const std::size_t used = at_ ? size() : s_.size();
    // Doubling keeps the appends amortised constant; the bytes past the
    // text are never read, so they need not be set.
    const std::size_t want = std::max({used + n, 2 * used, s_.capacity(), std::size_t{128}});
    s_.resize_and_overwrite(want, [](char*, std::size_t size) { return size; });
    at_ = s_.data() + used;
    end_ = s_.data() + s_.size();
}

void ReorderingEmitter::held_key(std::string_view k) {
    sep();
    const std::size_t begin = out_.size();
    write_escaped(out_, k);
    members_.push_back({begin, out_.size(), keys_.size(), k.size()});
    if (order_by_ == Order::key_bytes) keys_.append(k);
    out_.push_back(':');
    comma_ = false;
}

void ReorderingEmitter::end_held_object() {
    const std::size_t first = objects_.back();
    objects_.pop_back();
    const std::size_t n = members_.size() - first;
    // The token without its opening quotation mark, as the canonical order
    // compares it, or the key's bytes.
    auto token = [](std::string_view text, const Written& m, std::size_t shift) {
        return text.substr(m.begin - shift + 1, m.colon - m.begin - 1);
    };
    auto ordered_key = [&](std::string_view text, const Written& m, std::size_t shift) {
        return order_by_ == Order::key_bytes ? std::string_view(keys_).substr(m.key, m.key_size)
                                             : token(text, m, shift);
    };
    bool ordered = true;
    for (std::size_t i = first + 1; ordered && i < members_.size(); ++i)
        ordered = ordered_key(out_.text(), members_[i - 1], 0) < ordered_key(out_.text(), members_[i], 0);
    if (!ordered) {
        // Each member is taken whole, from its key to the comma before the
        // next one, from a copy of the object's members.
        const std::size_t start = members_[first].begin;
        moved_.assign(out_.text().substr(start));
        const std::string_view moved(moved_);
        auto of = [&](std::uint32_t i) { return ordered_key(moved, members_[i], start); };
        order_.resize(n);
        for (std::size_t i = 0; i < n; ++i) order_[i] = static_cast<std::uint32_t>(first + i);
        // Most objects are small: for them a stable insertion sort, without
        // the buffer std::stable_sort allocates on every call.
        const auto before = [&](std::uint32_t a, std::uint32_t b) { return of(a) < of(b); };
        if (n > 32) std::stable_sort(order_.begin(), order_.end(), before);
        for (std::size_t i = 1; n <= 32 && i < n; ++i) {
            const std::uint32_t m = order_[i];
            std::size_t j = i;
            for (; j > 0 && before(m, order_[j - 1]); --j) order_[j] = order_[j - 1];
            order_[j] = m;
        }
        out_.resize(start);
        bool comma = false;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t i = order_[k];
            if (k + 1 < n && of(order_[k + 1]) == of(i)) continue;  // the later one stands
            const std::size_t end = i + 1 < members_.size() ? members_[i + 1].begin - 1 : start + moved.size();
            if (comma) out_.push_back(',');
            comma = true;
            out_.append(moved.substr(members_[i].begin - start, end - members_[i].begin));
        }
    }
    if (n > 0) keys_.resize(members_[first].key);
    members_.resize(first);
    CompactEmitter::end_object();
}

std::string write_sorted(const Value& v) {
    std::string out;
    {
        SortedEmitter e(out);
        emit(e, v);
    }
    return out;
}

std::string write_canonical(const Value& v) {
    std::string out;
    {
        CanonicalEmitter e(out);
        emit(e, v);
    }
    return out;
}

std::string digest(const Value& v) { return sha256_hex(write_canonical(v)); }

}  // namespace korvale::json
