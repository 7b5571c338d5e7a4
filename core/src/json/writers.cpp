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

void write_sorted_into(std::string& out, const Value& v) {
    if (v.is_array()) {
        out.push_back('[');
        bool first = true;
        for (const auto& item : v.items()) {
            if (!first) out.push_back(',');
            first = false;
            write_sorted_into(out, item);
        }
        out.push_back(']');
        return;
    }
    if (!v.is_object()) {
        CompactEmitter<std::string> e(out);
        emit(e, v);
        return;
    }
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
        write_sorted_into(out, ms[i]->value);
    }
    out.push_back('}');
}

void write_canonical_into(std::string& out, const Value& v) {
    switch (v.kind()) {
    case Value::Kind::floating: throw Error("canonical JSON has no floating-point form");
    case Value::Kind::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& item : v.items()) {
            if (!first) out.push_back(',');
            first = false;
            write_canonical_into(out, item);
        }
        out.push_back(']');
        return;
    }
    case Value::Kind::object: {
        // Order by the escaped key token, closing quotation mark included.
        struct Entry {
            std::string token;
            const Value* value;
        };
        std::vector<Entry> es;
        es.reserve(v.members().size());
        for (const auto& m : v.members()) {
            Entry e{{}, &m.value};
            write_escaped(e.token, m.key);
            es.push_back(std::move(e));
        }
        const auto less = [](const Entry& a, const Entry& b) {
            const std::string_view x = std::string_view(a.token).substr(1);
            const std::string_view y = std::string_view(b.token).substr(1);
            return x < y;
        };
        std::stable_sort(es.begin(), es.end(), less);
        out.push_back('{');
        for (std::size_t i = 0; i < es.size(); ++i) {
            if (i + 1 < es.size() && es[i + 1].token == es[i].token) continue;
            if (out.back() != '{') out.push_back(',');
            out += es[i].token;
            out.push_back(':');
            write_canonical_into(out, *es[i].value);
        }
        out.push_back('}');
        return;
    }
    default: {
        CompactEmitter<std::string> e(out);
        emit(e, v);
    }
    }
}

}  // namespace

std::string write_sorted(const Value& v) {
    std::string out;
    write_sorted_into(out, v);
    return out;
}

std::string write_canonical(const Value& v) {
    std::string out;
    out.reserve(128);
    write_canonical_into(out, v);
    return out;
}

std::string digest(const Value& v) { return sha256_hex(write_canonical(v)); }

}  // namespace korvale::json
