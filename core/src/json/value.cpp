/*
 * Holds a JSON tree node whose kind says which storage counts: the scalar union, the string, the
 * items or the members. An array or object may instead stand as sorted text in the string, and the
 * accessors that need its contents parse that text in place first. Typed accessors refuse another
 * kind with an Error, while find() and size() answer null and 0. Keyed insertion relies on members
 * being in key order, which sort_members() establishes and appending can break.
 */
#include "json/value.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "base/error.hpp"
#include "json/detail/members.hpp"

namespace korvale::json {

// Equality compares kinds first, so 5 must be held as unsigned here to equal a 5 read from text;
// only negative numbers become signed.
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

Value Value::written(std::string sorted) {
    Value v;
    // Only the first byte is looked at, so the text must start at its bracket: with a space before
    // "[" it would be taken for an object. Setting the kind now lets kind() answer without
    // parsing.
    v.kind_ = sorted.starts_with('[') ? Kind::array : Kind::object;
    v.written_ = true;
    v.string_ = std::move(sorted);
    return v;
}

void Value::read_written() const {
    if (!written_) return;
    // Parsed into a local first: if this throws, the flag and the text are still as they were. The
    // buffered form keeps the text's member order, so members written sorted come back sorted.
    Value read = parse_buffered(std::string_view(string_));
    items_ = std::move(read.items_);
    members_ = std::move(read.members_);
    written_ = false;
    string_.clear();
    string_.shrink_to_fit();
}

namespace {
// Being [[noreturn]] lets as_i64() and as_double() end in this call without returning a value.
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
    // 9223372036854775807 still fits; 9223372036854775808 falls through to the error instead of
    // wrapping to a negative number.
    if (kind_ == Kind::unsigned_integer && scalar_.u <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(scalar_.u);
    wrong_kind("a signed integer");
}
double Value::as_double() const {
    switch (kind_) {
        case Kind::floating: return scalar_.d;
        // Integers beyond 2^53 may be rounded: 9007199254740993 gives 9007199254740992.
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
    read_written();
    return items_;
}
std::vector<Value>& Value::items() {
    if (kind_ != Kind::array) wrong_kind("an array");
    // Reading drops the text, so changes made through the returned reference cannot leave an
    // outdated copy behind for the writer.
    read_written();
    return items_;
}
const std::vector<Member>& Value::members() const {
    if (kind_ != Kind::object) wrong_kind("an object");
    read_written();
    return members_;
}
std::vector<Member>& Value::members() {
    if (kind_ != Kind::object) wrong_kind("an object");
    read_written();
    return members_;
}

const Value* Value::find(std::string_view key) const noexcept {
    if (kind_ != Kind::object) return nullptr;
    read_written();
    // A linear scan, because members may be in document order, where a binary search could miss a
    // key.
    for (const auto& m : members_)
        if (m.key == key) return &m.value;
    return nullptr;
}
Value* Value::find(std::string_view key) noexcept {
    return const_cast<Value*>(static_cast<const Value*>(this)->find(key));
}

// The binary search needs members already in key order. With a and c held, setting b inserts
// before c, and setting c replaces its value.
void Value::set(std::string key, Value v) {
    auto& ms = members();
    auto it =
        std::lower_bound(ms.begin(), ms.end(), key, [](const Member& m, const std::string& k) { return m.key < k; });
    if (it != ms.end() && it->key == key)
        it->value = std::move(v);
    else
        ms.insert(it, Member{std::move(key), std::move(v)});
}

void Value::push_back(Value v) { items().push_back(std::move(v)); }
// No search for an equal key is made, so duplicates can arise; call sort_members() before using
// set() again.
void Value::push_back(std::string key, Value v) { members().push_back(Member{std::move(key), std::move(v)}); }

namespace detail {
// Stable order by key; of equal keys the last one stays, in the first one's
// place (which sorting makes moot).
void sort_unique(std::vector<Member>& ms) {
    // Most objects come sorted already (a record's value, a reply sorted
    // again as a whole): checking costs less than sorting's buffer.
    if (std::adjacent_find(ms.begin(), ms.end(), [](const Member& a, const Member& b) { return !(a.key < b.key); }) ==
        ms.end())
        return;
    // Stability keeps equal keys in their incoming order, which the loop below needs to let the
    // later value win.
    std::stable_sort(ms.begin(), ms.end(), [](const Member& a, const Member& b) { return a.key < b.key; });
    std::size_t out = 0;
    for (std::size_t i = 0; i < ms.size(); ++i) {
        // b:1, a:2, b:3 is sorted to a:2, b:1, b:3; the last entry overwrites the value at out -
        // 1, leaving a:2, b:3 and out at 2.
        if (out > 0 && ms[out - 1].key == ms[i].key) {
            ms[out - 1].value = std::move(ms[i].value);
        } else {
            // The test avoids moving an entry onto itself, which could lose its contents.
            if (out != i) ms[out] = std::move(ms[i]);
            ++out;
        }
    }
    ms.resize(out);
}
}  // namespace detail

void Value::sort_members() {
    if (written_) return;  // written in key order
    if (kind_ == Kind::array) {
        for (auto& item : items_) item.sort_members();
    } else if (kind_ == Kind::object) {
        for (auto& m : members_) m.value.sort_members();
        detail::sort_unique(members_);
    }
}

std::size_t Value::size() const noexcept {
    // Counting the elements of a written value parses it; a string gives 0, not its length.
    if (kind_ == Kind::array) return items().size();
    if (kind_ == Kind::object) return members().size();
    return 0;
}

// The integer 1 and the floating 1.0 differ by kind. Members are compared in held order, so the
// same members in another order are unequal.
bool operator==(const Value& a, const Value& b) noexcept {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Value::Kind::null: return true;
        case Value::Kind::boolean: return a.scalar_.b == b.scalar_.b;
        case Value::Kind::unsigned_integer: return a.scalar_.u == b.scalar_.u;
        case Value::Kind::signed_integer: return a.scalar_.i == b.scalar_.i;
        case Value::Kind::floating: return a.scalar_.d == b.scalar_.d;
        case Value::Kind::string: return a.string_ == b.string_;
        case Value::Kind::array: return a.items() == b.items();
        case Value::Kind::object: return a.members() == b.members();
    }
    return false;
}

}  // namespace korvale::json
