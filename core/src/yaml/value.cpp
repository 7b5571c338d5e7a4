// The generic reading: plain scalars resolved as the reader resolves them,
// tags other than the YAML standard ones kept with their node, and equal
// keys of one mapping refused.
#include "yaml/value.hpp"

#include <functional>
#include <unordered_set>

#include <fmt/format.h>

#include "json/json.hpp"
#include "yaml/scalars.hpp"

namespace korvale::yaml {

// Values of different kinds never compare equal, so the unsigned 1 and the floating 1.0 are two
// distinct mapping keys. Items are compared in their stored order, which makes {a: 1, b: 2} and
// {b: 2, a: 1} different values.
bool operator==(const Value& a, const Value& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Value::Kind::null: return true;
        case Value::Kind::boolean: return a.boolean == b.boolean;
        case Value::Kind::unsigned_integer: return a.u == b.u;
        case Value::Kind::signed_integer: return a.i == b.i;
        case Value::Kind::floating: return a.f == b.f;
        case Value::Kind::string: return a.text == b.text;
        case Value::Kind::tagged: return a.text == b.text && a.items == b.items;
        case Value::Kind::sequence:
        case Value::Kind::mapping: return a.items == b.items;
    }
    return false;
}

namespace {

std::size_t mix(std::size_t h, std::size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }

// Has to agree with operator==: whatever that compares as equal must hash alike, or read_mapping
// would miss a duplicate key. A new kind or field therefore needs a change in both places. Two
// different values may share a hash, since the equality check settles it.
std::size_t hash_of(const Value& v) {
    std::size_t h = static_cast<std::size_t>(v.kind);
    switch (v.kind) {
        case Value::Kind::null: break;
        case Value::Kind::boolean: h = mix(h, v.boolean); break;
        case Value::Kind::unsigned_integer: h = mix(h, std::hash<std::uint64_t>{}(v.u)); break;
        case Value::Kind::signed_integer: h = mix(h, std::hash<std::int64_t>{}(v.i)); break;
        case Value::Kind::floating: h = mix(h, std::hash<double>{}(v.f)); break;
        // Tag and string text share a field and this line; the starting kind keeps a tag apart
        // from a string of the same text, and the tagged value itself comes in through the loop
        // below.
        case Value::Kind::tagged:
        case Value::Kind::string: h = mix(h, std::hash<std::string>{}(v.text)); break;
        case Value::Kind::sequence:
        case Value::Kind::mapping: break;
    }
    for (const Value& item : v.items) h = mix(h, hash_of(item));
    return h;
}

// The wording depends on the key's kind. For a string, the 7 characters cut off are the word and
// its space, so the text k is shown as "k". Sequences, mappings and tagged keys get the general
// sentence.
std::string duplicate_text(const Value& key) {
    switch (key.kind) {
        case Value::Kind::null: return "duplicate entry with null key";
        case Value::Kind::boolean: return fmt::format("duplicate entry with key `{}`", key.boolean);
        case Value::Kind::unsigned_integer: return fmt::format("duplicate entry with key {}", key.u);
        case Value::Kind::signed_integer: return fmt::format("duplicate entry with key {}", key.i);
        case Value::Kind::floating: return fmt::format("duplicate entry with key {}", json::describe_float(key.f));
        case Value::Kind::string:
            // "string \"k\"" without its first word.
            return "duplicate entry with key " + json::describe_string(key.text).substr(7);
        default: return "duplicate entry in YAML map";
    }
}

bool standard_tag(std::string_view tag) { return tag.starts_with("tag:yaml.org,2002:"); }

// Consumes one scalar node. Quoted and block texts skip resolution, so "12" in quotes stays a
// string while a plain 12 becomes an unsigned integer.
Value read_scalar(Reader& r, const Node& n) {
    Value v;
    if (n.style != Style::plain) {
        v.kind = Value::Kind::string;
        v.text = r.take_text();
        return v;
    }
    const Scalar s = resolve_plain(n.text);
    switch (s.kind) {
        case Scalar::Kind::null: break;
        case Scalar::Kind::boolean:
            v.kind = Value::Kind::boolean;
            v.boolean = s.boolean;
            break;
        case Scalar::Kind::unsigned_integer:
            v.kind = Value::Kind::unsigned_integer;
            v.u = s.u;
            break;
        case Scalar::Kind::signed_integer:
            v.kind = Value::Kind::signed_integer;
            v.i = s.i;
            break;
        case Scalar::Kind::floating:
            v.kind = Value::Kind::floating;
            v.f = s.f;
            break;
        case Scalar::Kind::string:
            v.kind = Value::Kind::string;
            // Returns here because the string cases take the text from the reader and leave out
            // the advance below, which serves the other kinds.
            v.text = r.take_text();
            return v;
    }
    r.advance();
    return v;
}

void read_mapping(Reader& r, const Node& n, Value& v) {
    v.kind = Value::Kind::mapping;
    r.take_level();
    r.open();
    std::vector<Value>& items = v.items;
    const auto hash = [&items](std::size_t i) { return hash_of(items[i]); };
    const auto equal = [&items](std::size_t a, std::size_t b) { return items[a] == items[b]; };
    // The set holds positions in items rather than copies of keys. Positions stay right when
    // push_back moves the vector's storage, whereas pointers to the elements would not.
    std::unordered_set<std::size_t, decltype(hash), decltype(equal)> keys(16, hash, equal);
    while (!r.at_end()) {
        std::string_view text;
        bool scalar_key = false;
        {
            auto in = r.enter();
            const Node k = r.node();
            scalar_key = k.is_scalar();
            text = k.text;
            items.push_back(read_yaml_value(r));
        }
        // The key has just been appended, so its index is size minus one. In {a: 1, a: 2} the
        // second a lands at index 2, equals index 0, and is refused before its value is read. The
        // error points to the start of the mapping, not to the key.
        if (!keys.insert(items.size() - 1).second) r.fail_at(duplicate_text(items.back()), n.line, n.column);
        // The path entry is added only after the key was read and found new, so it covers the
        // value alone; the one pop below undoes either form.
        if (scalar_key)
            r.push_key(text);
        else
            r.push_complex_key();
        items.push_back(read_yaml_value(r));
        r.pop();
    }
    r.advance();
    r.give_level();
}

}  // namespace

Value read_yaml_value(Reader& r) {
    auto in = r.enter();
    const Node n = r.node();
    Value v;
    if (n.is_scalar()) {
        v = read_scalar(r, n);
    } else if (n.kind == EventKind::sequence_start) {
        v.kind = Value::Kind::sequence;
        r.take_level();
        r.open();
        for (std::size_t i = 0; !r.at_end(); ++i) {
            r.push_index(i);
            v.items.push_back(read_yaml_value(r));
            r.pop();
        }
        r.advance();
        r.give_level();
    } else {
        read_mapping(r, n, v);
    }
    // A standard tag is dropped without affecting how the scalar was resolved. With another tag,
    // such as !point on [1, 2], the result is a tagged value whose text is the tag and whose
    // single item is the sequence.
    if (n.tag.empty() || standard_tag(n.tag)) return v;
    Value tagged;
    tagged.kind = Value::Kind::tagged;
    tagged.text = std::string(n.tag);
    tagged.items.push_back(std::move(v));
    return tagged;
}

Value parse_yaml_value(std::string_view text, const Limits& limits) {
    Reader r(text, limits);
    Value v = read_yaml_value(r);
    r.finish();
    return v;
}

// Tags are unwrapped on the mapping itself, however many are nested, but not on its keys. Keys sit
// at even positions, hence the step of 2. A plain key 12 is a number and does not match the text
// "12".
bool has_text_key(const Value& v, std::string_view key) {
    const Value* at = &v;
    while (at->kind == Value::Kind::tagged) at = &at->items.front();
    if (at->kind != Value::Kind::mapping) return false;
    for (std::size_t i = 0; i < at->items.size(); i += 2)
        if (at->items[i].kind == Value::Kind::string && at->items[i].text == key) return true;
    return false;
}

}  // namespace korvale::yaml
