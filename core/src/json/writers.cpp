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

namespace {

// Compact, the members of every object in order and a later duplicate key
// winning. Sorted orders by key bytes; canonical by the escaped key token,
// closing quotation mark included, and refuses floating point.
template <bool Canonical>
void write_ordered(std::string& out, const Value& v) {
    switch (v.kind()) {
    case Value::Kind::floating:
        if constexpr (Canonical) throw Error("canonical JSON has no floating-point form");
        break;
    case Value::Kind::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& item : v.items()) {
            if (!first) out.push_back(',');
            first = false;
            write_ordered<Canonical>(out, item);
        }
        out.push_back(']');
        return;
    }
    case Value::Kind::object: {
        struct Entry {
            std::string token;
            const Member* member;
        };
        std::vector<Entry> es;
        es.reserve(v.members().size());
        for (const auto& m : v.members()) {
            Entry e{{}, &m};
            write_escaped(e.token, m.key);
            es.push_back(std::move(e));
        }
        const auto less = [](const Entry& a, const Entry& b) {
            if constexpr (Canonical)
                return std::string_view(a.token).substr(1) < std::string_view(b.token).substr(1);
            else
                return a.member->key < b.member->key;
        };
        std::stable_sort(es.begin(), es.end(), less);
        out.push_back('{');
        for (std::size_t i = 0; i < es.size(); ++i) {
            if (i + 1 < es.size() && es[i + 1].token == es[i].token) continue;  // the later one wins
            if (out.back() != '{') out.push_back(',');
            out += es[i].token;
            out.push_back(':');
            write_ordered<Canonical>(out, es[i].member->value);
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
    write_ordered<false>(out, v);
    return out;
}

std::string write_canonical(const Value& v) {
    std::string out;
    out.reserve(128);
    write_ordered<true>(out, v);
    return out;
}

std::string digest(const Value& v) { return sha256_hex(write_canonical(v)); }

}  // namespace korvale::json
