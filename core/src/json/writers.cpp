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

void CanonicalEmitter::begin_object() {
    CompactEmitter::begin_object();
    objects_.push_back(members_.size());
}

void CanonicalEmitter::key(std::string_view k) {
    sep();
    const std::size_t begin = out_.size();
    write_escaped(out_, k);
    members_.push_back({begin, out_.size()});
    out_.push_back(':');
    comma_ = false;
}

void CanonicalEmitter::end_object() {
    const std::size_t first = objects_.back();
    objects_.pop_back();
    const std::size_t n = members_.size() - first;
    // The token without its opening quotation mark, as the order compares it.
    auto token = [](std::string_view text, const Written& m, std::size_t shift) {
        return text.substr(m.begin - shift + 1, m.colon - m.begin - 1);
    };
    bool ordered = true;
    for (std::size_t i = first + 1; ordered && i < members_.size(); ++i)
        ordered = token(out_, members_[i - 1], 0) < token(out_, members_[i], 0);
    if (!ordered) {
        // Each member is taken whole, from its key to the comma before the
        // next one, from a copy of the object's members.
        const std::size_t start = members_[first].begin;
        moved_.assign(out_, start, std::string::npos);
        const std::string_view moved(moved_);
        auto of = [&](std::uint32_t i) { return token(moved, members_[i], start); };
        order_.resize(n);
        for (std::size_t i = 0; i < n; ++i) order_[i] = static_cast<std::uint32_t>(first + i);
        std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) { return of(a) < of(b); });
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
    members_.resize(first);
    CompactEmitter::end_object();
}

namespace {

// Compact, the members of every object in key byte order, a later duplicate
// key winning.
void write_ordered(std::string& out, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : v.items()) {
                if (!first) out.push_back(',');
                first = false;
                write_ordered(out, item);
            }
            out.push_back(']');
            return;
        }
        case Value::Kind::object: {
            std::vector<const Member*> ms;
            ms.reserve(v.members().size());
            for (const auto& m : v.members()) ms.push_back(&m);
            std::stable_sort(ms.begin(), ms.end(), [](const Member* a, const Member* b) { return a->key < b->key; });
            out.push_back('{');
            for (std::size_t i = 0; i < ms.size(); ++i) {
                if (i + 1 < ms.size() && ms[i + 1]->key == ms[i]->key) continue;  // the later one wins
                if (out.back() != '{') out.push_back(',');
                write_escaped(out, ms[i]->key);
                out.push_back(':');
                write_ordered(out, ms[i]->value);
            }
            out.push_back('}');
            return;
        }
        default: break;
    }
    CompactEmitter<std::string> e(out);
    emit(e, v);
}

}  // namespace

std::string write_sorted(const Value& v) {
    std::string out;
    write_ordered(out, v);
    return out;
}

std::string write_canonical(const Value& v) {
    std::string out;
    out.reserve(128);
    CanonicalEmitter e(out);
    emit(e, v);
    return out;
}

std::string digest(const Value& v) { return sha256_hex(write_canonical(v)); }

}  // namespace korvale::json
