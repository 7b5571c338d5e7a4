#include "json/value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "json/json.hpp"
#include "base/text.hpp"

namespace korvale::json {

// ------------------------------------------------------------ Value

Value::Value(long long v) noexcept {
    if (v >= 0) {
        kind_ = Kind::unsigned_integer;
        scalar_.u = static_cast<std::uint64_t>(v);
    } else {
        kind_ = Kind::signed_integer;
        scalar_.i = v;
    }
}

Value Value::array(std::vector<Value> items) {
    Value v;
    v.kind_ = Kind::array;
    v.items_ = std::move(items);
    return v;
}

Value Value::object(std::vector<Member> members) {
    Value v;
    v.kind_ = Kind::object;
    v.members_ = std::move(members);
    return v;
}

namespace {
[[noreturn]] void wrong_kind(const char* what) { throw Error(fmt::format("JSON value is not {}", what)); }
}  // namespace

bool Value::as_bool() const {
    if (kind_ != Kind::boolean) wrong_kind("a boolean");
    return scalar_.b;
}
std::uint64_t Value::as_u64() const {
    if (kind_ != Kind::unsigned_integer) wrong_kind("an unsigned integer");
    return scalar_.u;
}
std::int64_t Value::as_i64() const {
    if (kind_ == Kind::signed_integer) return scalar_.i;
    if (kind_ == Kind::unsigned_integer && scalar_.u <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(scalar_.u);
    wrong_kind("a signed integer");
}
double Value::as_double() const {
    switch (kind_) {
    case Kind::floating: return scalar_.d;
    case Kind::unsigned_integer: return static_cast<double>(scalar_.u);
    case Kind::signed_integer: return static_cast<double>(scalar_.i);
    default: wrong_kind("a number");
    }
}
const std::string& Value::as_string() const {
    if (kind_ != Kind::string) wrong_kind("a string");
    return string_;
}
std::string& Value::as_string() {
    if (kind_ != Kind::string) wrong_kind("a string");
    return string_;
}
const std::vector<Value>& Value::items() const {
    if (kind_ != Kind::array) wrong_kind("an array");
    return items_;
}
std::vector<Value>& Value::items() {
    if (kind_ != Kind::array) wrong_kind("an array");
    return items_;
}
const std::vector<Member>& Value::members() const {
    if (kind_ != Kind::object) wrong_kind("an object");
    return members_;
}
std::vector<Member>& Value::members() {
    if (kind_ != Kind::object) wrong_kind("an object");
    return members_;
}

const Value* Value::find(std::string_view key) const noexcept {
    if (kind_ != Kind::object) return nullptr;
    for (const auto& m : members_)
        if (m.key == key) return &m.value;
    return nullptr;
}
Value* Value::find(std::string_view key) noexcept {
    return const_cast<Value*>(static_cast<const Value*>(this)->find(key));
}

void Value::set(std::string key, Value v) {
    auto& ms = members();
    auto it = std::lower_bound(ms.begin(), ms.end(), key, [](const Member& m, const std::string& k) { return m.key < k; });
    if (it != ms.end() && it->key == key)
        it->value = std::move(v);
    else
        ms.insert(it, Member{std::move(key), std::move(v)});
}

void Value::push_back(Value v) { items().push_back(std::move(v)); }
void Value::push_back(std::string key, Value v) { members().push_back(Member{std::move(key), std::move(v)}); }

namespace {
// Stable order by key; of equal keys the last one stays, in the first one's
// place (which sorting makes moot).
void sort_unique(std::vector<Member>& ms) {
    std::stable_sort(ms.begin(), ms.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < ms.size(); ++i) {
        if (out > 0 && ms[out - 1].key == ms[i].key) {
            ms[out - 1].value = std::move(ms[i].value);
        } else {
            if (out != i) ms[out] = std::move(ms[i]);
            ++out;
        }
    }
    ms.resize(out);
}
}  // namespace

void Value::sort_members() {
    if (kind_ == Kind::array) {
        for (auto& item : items_) item.sort_members();
    } else if (kind_ == Kind::object) {
        for (auto& m : members_) m.value.sort_members();
        sort_unique(members_);
    }
}

std::size_t Value::size() const noexcept {
    if (kind_ == Kind::array) return items_.size();
    if (kind_ == Kind::object) return members_.size();
    return 0;
}

bool operator==(const Value& a, const Value& b) noexcept {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
    case Value::Kind::null: return true;
    case Value::Kind::boolean: return a.scalar_.b == b.scalar_.b;
    case Value::Kind::unsigned_integer: return a.scalar_.u == b.scalar_.u;
    case Value::Kind::signed_integer: return a.scalar_.i == b.scalar_.i;
    case Value::Kind::floating: return a.scalar_.d == b.scalar_.d;
    case Value::Kind::string: return a.string_ == b.string_;
    case Value::Kind::array: return a.items_ == b.items_;
    case Value::Kind::object: return a.members_ == b.members_;
    }
    return false;
}

// ------------------------------------------------------------ parsing

namespace {
Value parse(std::string_view text, bool check_utf8, bool sorted) {
    Value v;
    try {
        TextReader r(text, check_utf8);
        r.parse_value(v, sorted);
        r.end();
    } catch (Failure& f) {
        detail::throw_error(std::move(f));
    }
    return v;
}
}  // namespace

Value parse_buffered(std::string_view text) { return parse(text, false, false); }
Value parse_buffered(ByteView bytes) { return parse(as_chars(bytes), true, false); }
Value parse_value(std::string_view text) { return parse(text, false, true); }
Value parse_value(ByteView bytes) { return parse(as_chars(bytes), true, true); }

// ------------------------------------------------------------ numbers as text

namespace {
// Shortest round-trip digits of |d| and the decimal exponent of the first.
struct Digits {
    std::string digits;
    int exp10;  // value = 0.d1d2d3... * 10^(exp10 + 1), i.e. d1 at 10^exp10
};
Digits shortest(double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const auto e = s.find('e');
    Digits out;
    for (char c : s.substr(0, e))
        if (c != '.') out.digits.push_back(c);
    int exp = 0;
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
    out.exp10 = exp;
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    return out;
}
}  // namespace

std::string describe_float(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    const Digits g = shortest(d);
    std::string out = std::signbit(d) ? "-" : "";
    const int len = static_cast<int>(g.digits.size());
    const int point = g.exp10 + 1;  // digits before the decimal point
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += g.digits;
    } else if (point >= len) {
        out += g.digits;
        out.append(static_cast<std::size_t>(point - len), '0');
        out += ".0";
    } else {
        out.append(g.digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(g.digits, static_cast<std::size_t>(point));
    }
    return out;
}

void format_double(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    const Digits g = shortest(d);
    if (std::signbit(d)) out += '-';
    const int length = static_cast<int>(g.digits.size());
    const int kk = g.exp10 + 1;
    const int k = kk - length;
    if (g.digits == "0") {
        out += "0.0";
    } else if (k >= 0 && kk <= 16) {
        out += g.digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out.append(g.digits, 0, static_cast<std::size_t>(kk));
        out += '.';
        out.append(g.digits, static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += g.digits;
    } else {
        out += g.digits[0];
        if (length > 1) {
            out += '.';
            out.append(g.digits, 1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
}

// ------------------------------------------------------------ descriptions

std::string describe(const Number& n) {
    switch (n.kind) {
    case Number::Kind::unsigned_integer: return fmt::format("integer `{}`", n.u);
    case Number::Kind::signed_integer: return fmt::format("integer `{}`", n.i);
    case Number::Kind::floating: return fmt::format("floating point `{}`", describe_float(n.d));
    }
    return {};
}

namespace {
// What the reference's debug form escapes besides the named escapes.
bool debug_escaped(char32_t c) noexcept {
    if (c < 0x20 || c == 0x7f) return true;
    if (c < 0x80) return false;
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return true;
    default: break;
    }
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}
}  // namespace

std::string describe_string(std::string_view s) {
    std::string out = "string \"";
    std::size_t pos = 0;
    while (pos < s.size()) {
        const std::size_t start = pos;
        const char32_t c = text::next_code_point(s, pos);
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case 0: out += "\\0"; continue;
        default: break;
        }
        if (debug_escaped(c))
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        else
            out.append(s.substr(start, pos - start));
    }
    out += '"';
    return out;
}

std::string describe(const Value& v, std::string_view null_text) {
    switch (v.kind()) {
    case Value::Kind::null: return std::string(null_text);
    case Value::Kind::boolean: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Kind::unsigned_integer: return fmt::format("integer `{}`", v.as_u64());
    case Value::Kind::signed_integer: return fmt::format("integer `{}`", v.as_i64());
    case Value::Kind::floating: return fmt::format("floating point `{}`", describe_float(v.as_double()));
    case Value::Kind::string: return describe_string(v.as_string());
    case Value::Kind::array: return "sequence";
    case Value::Kind::object: return "map";
    }
    return {};
}

// ------------------------------------------------------------ messages

namespace msg {
std::string one_of(const std::string_view* names, std::size_t n) {
    if (n == 0) return "there are no fields";  // callers word the empty case
    if (n == 1) return fmt::format("`{}`", names[0]);
    if (n == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        out += fmt::format("`{}`", names[i]);
    }
    return out;
}
std::string unknown_field(std::string_view key, const std::string_view* names, std::size_t n) {
    if (n == 0) return fmt::format("unknown field `{}`, there are no fields", key);
    return fmt::format("unknown field `{}`, expected {}", key, one_of(names, n));
}
std::string unknown_variant(std::string_view key, const std::string_view* names, std::size_t n) {
    if (n == 0) return fmt::format("unknown variant `{}`, there are no variants", key);
    return fmt::format("unknown variant `{}`, expected {}", key, one_of(names, n));
}
std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }
std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }
std::string invalid_type(std::string_view found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found, expected);
}
std::string invalid_value(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}
std::string invalid_length(std::size_t n, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", n, expected);
}
std::string struct_len(std::string_view expecting, std::size_t fields) {
    return fmt::format("{} with {} element{}", expecting, fields, fields == 1 ? "" : "s");
}
std::string seq_len(std::size_t fields) {
    return fmt::format("{} element{} in sequence", fields, fields == 1 ? "" : "s");
}
}  // namespace msg

namespace detail {
void throw_error(Failure&& f) {
    if (f.position) throw Error(fmt::format("{} at line {} column {}", f.message, f.position->line, f.position->column));
    throw Error(std::move(f.message));
}
std::string struct_expecting(std::string_view name, bool is_variant) {
    return fmt::format("struct {}{}", is_variant ? "variant " : "", name);
}
std::string internally_tagged_text(std::string_view name) { return fmt::format("internally tagged enum {}", name); }
std::string camel_case(std::string_view snake) {
    std::string out;
    bool up = true;
    for (char c : snake) {
        if (c == '_') {
            up = true;
            continue;
        }
        out.push_back(up && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        up = false;
    }
    return out;
}
double widen_shortest(float f) noexcept {
    if (!std::isfinite(f)) return static_cast<double>(f);
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}
std::string tuple_text(std::size_t n) { return fmt::format("a tuple of size {}", n); }
std::string variant_index_text(std::size_t n) { return fmt::format("variant index 0 <= i < {}", n); }
std::string uuid_failed(std::string_view reason) { return fmt::format("UUID parsing failed: {}", reason); }
std::string describe_integer(std::uint64_t u) { return fmt::format("integer `{}`", u); }
std::string describe_integer(std::int64_t i) { return fmt::format("integer `{}`", i); }
}  // namespace detail

// ------------------------------------------------------------ writers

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
    if (sorted_ && v.is_object()) sort_unique(v.members());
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
