#pragma once
// JSON forms of records: a record describes its fields once and gets its
// readers (text, bytes, buffered value, parsed value) and writers (compact,
// pretty, canonical, JSON value) from that table.
//
//   struct Port {
//       std::string name;                // required
//       std::optional<Uuid> id;          // absent or null: none
//       std::vector<std::string> tags;   // defaulted: may be left out
//   };
//   // Found by argument-dependent lookup: declare it beside the record.
//   constexpr auto json_record(json::type_t<Port>) {
//       return json::record<Port>("Port",
//           json::field("name", &Port::name),
//           json::optional("id", &Port::id).omit_if_none(),
//           json::defaulted("tags", &Port::tags).omit_if_empty());
//   }
//   Port p = json::from_text<Port>(R"({"name":"a","id":null})");
//   std::string s = json::to_compact(p);
//
// Field kinds: std::string, bool, every integer width, double, float, Uuid,
// std::filesystem::path (a string, "path string" in type errors),
// std::pair and std::tuple (arrays of fixed length, "a tuple of size N"),
// std::array ("an array of length N"), std::map<Uuid, T>,
// std::optional, std::vector, std::map<std::string, T> and
// FlatMap<std::string, T> (both objects), Value (any JSON),
// records (json_record), enumerations (json_enum), tagged variants
// (json_variants, see json/variant.hpp), wrappers of one member
// (json_transparent), custom types (Codec<T>) and texts written once
// (Written<T>, below).
//
// Reading rules: a key that names no field is refused before its value is
// read (unless the record skips unknown keys), a key met twice is refused,
// the first required field not given is reported at the end, and a record
// may also be given as an array of its field values in declaration order.
// Errors are korvale::Error with fixed texts: "missing field `x`",
// "duplicate field `x`", "unknown field `x`, expected `a` or `b`",
// "invalid type: <found>, expected <expected>", "invalid value: ...",
// "invalid length N, expected ...", and the syntax texts of
// json/text_reader.hpp; the text and byte readers append
// " at line L column C". The rows of core/tests/json/read_test.cpp,
// fields_test.cpp and variant_test.cpp pin every text and position.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/ids.hpp"
#include "json/text_reader.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace korvale::json {

template <class T>
struct type_t {
    using type = T;
};
template <class T>
inline constexpr type_t<T> type{};

// ---------------------------------------------------------------- fields

// A custom field type: specialise Codec<T> with
//   using Wire = <a type the kit reads and writes: std::string for a text
//                 form, json::Value to look at any shape>;
//   static std::expected<T, std::string> decode(Wire&&);  // error text as is
//   static Wire encode(const T&);
// and, where encode would build a text each time, optionally
//   template <class E> static void encode_to(E& e, const T&);
// writing the same form straight to the writer's emitter.
// or name a codec for one field with field(...).with<MyCodec>().
template <class T>
struct Codec;

template <class T, class M, class C = void>
struct Field {
    using record_type = T;
    using member_type = M;
    using codec_type = C;

    std::string_view name;
    M T::*member;
    bool may_be_absent = false;        // object form: absent is fine
    bool may_run_out = false;          // array form: may be left out at the end
    std::string_view expecting{};      // replaces the expected text of integers ("usize")
    bool (*omit)(const M&) = nullptr;  // writers leave the member out when true
    // Unlisted: read like the others, but named in no error text and not
    // counted in "with N elements"; for a member only older writers sent.
    bool listed = true;

    constexpr Field omit_if(bool (*pred)(const M&)) const {
        Field f = *this;
        f.omit = pred;
        return f;
    }
    constexpr Field omit_if_empty() const {
        return omit_if([](const M& m) { return m.empty(); });
    }
    constexpr Field omit_if_none() const {
        return omit_if([](const M& m) { return !m.has_value(); });
    }
    constexpr Field omit_if_false() const {
        return omit_if([](const M& m) { return !m; });
    }
    constexpr Field unlisted() const {
        Field f = *this;
        f.listed = false;
        return f;
    }
    constexpr Field expect(std::string_view text) const {
        Field f = *this;
        f.expecting = text;
        return f;
    }
    template <class Codec2>
    constexpr Field<T, M, Codec2> with() const {
        return {name, member, may_be_absent, may_run_out, expecting, omit, listed};
    }
};

// A record whose members stand at the level of the record holding it. Keys
// that name none of the holder's own fields are set aside unread; at the
// closing brace the members among them that name fields of this record are
// read into it, and the rest is ignored. A holder with such a member has no
// array form.
template <class T, class M>
struct Flatten {
    using record_type = T;
    using member_type = M;
    M T::*member;
};
template <class T, class M>
constexpr Flatten<T, M> flattened(M T::*member) {
    return {member};
}

// Must be given.
template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member) {
    return {name, member, false, false, {}, nullptr};
}
// A std::optional member: absent or null gives none; the array form still
// needs its element (null for none).
template <class T, class M>
constexpr Field<T, M> optional(std::string_view name, M T::*member) {
    return {name, member, true, false, {}, nullptr};
}
// Absent keeps the value the record was built with; the array form may
// leave it out at the end.
template <class T, class M>
constexpr Field<T, M> defaulted(std::string_view name, M T::*member) {
    return {name, member, true, true, {}, nullptr};
}

// ---------------------------------------------------------------- records

template <class T, class... F>
struct Record {
    using record_type = T;
    static constexpr std::size_t size = sizeof...(F);
    static_assert(sizeof...(F) <= 64, "a record has at most 64 fields");

    std::string_view name;    // in messages: "struct Name"
    bool is_variant = false;  // "struct variant Enum::Kind"
    std::tuple<F...> fields;
    bool skip_unknown = false;
    std::expected<void, std::string> (*check)(T&) = nullptr;

    // Keys that name no field are read and discarded instead of refused.
    constexpr Record skipping_unknown() const {
        Record r = *this;
        r.skip_unknown = true;
        return r;
    }
    // Runs after a successful read; its error text is the reader's error.
    constexpr Record validated(std::expected<void, std::string> (*fn)(T&)) const {
        Record r = *this;
        r.check = fn;
        return r;
    }
};

template <class T, class... F>
constexpr Record<T, F...> record(std::string_view name, F... fields) {
    return {name, false, std::tuple<F...>(fields...), false, nullptr};
}
// A record that is one kind of a tagged variant: messages name it
// "struct variant Enum::Kind".
template <class T, class... F>
constexpr Record<T, F...> struct_variant(std::string_view qualified_name, F... fields) {
    return {qualified_name, true, std::tuple<F...>(fields...), false, nullptr};
}

// A wrapper whose JSON form is that of one of its members:
//   constexpr auto json_transparent(json::type_t<Put>) { return json::transparent(&Put::qso); }
template <class T, class M>
struct Transparent {
    M T::*member;
};
template <class T, class M>
constexpr Transparent<T, M> transparent(M T::*member) {
    return {member};
}

// ---------------------------------------------------------------- enumerations

template <class E, std::size_t N>
struct Enumeration {
    std::array<std::pair<E, std::string_view>, N> values;
};
//   constexpr auto json_enum(json::type_t<Side>) {
//       return json::enumeration<Side>({{Side::local, "local"}, {Side::remote, "remote"}});
//   }
template <class E, std::size_t N>
constexpr Enumeration<E, N> enumeration(const std::pair<E, std::string_view> (&values)[N]) {
    Enumeration<E, N> e{};
    for (std::size_t i = 0; i < N; ++i) e.values[i] = values[i];
    return e;
}

// The name an enumeration value is written as.
template <class E>
std::string_view name_of(E value);

// ---------------------------------------------------------------- entry points

template <class T>
T from_text(std::string_view text);
template <class T>
T from_bytes(ByteView bytes);
template <class T>
T from_bytes(std::string_view bytes) {
    return from_bytes<T>(as_bytes(bytes));
}
template <class T>
T from_buffered(const Value& v);
template <class T>
T from_value(const Value& v);
// Content that a tagged reader held: the rules of from_buffered (surplus
// array elements "N elements in sequence", a unit also given as {}), but
// null described as "null" as in from_value. Reads the fields of requests.
template <class T>
T from_content(const Value& v);

template <class T>
void write_compact(std::string& out, const T& v);
template <class T>
std::string to_compact(const T& v);
template <class T>
std::string to_pretty(const T& v);
// Members in declaration order (the compact layout as a tree).
template <class T>
Value to_tree(const T& v);
// The JSON-value writer: members of every object in ascending key order.
template <class T>
Value to_value(const T& v);
// The same of a value given up: the texts of its written members (below)
// move into the tree instead of being copied, which for a reply carrying a
// large written text spares copying it once more.
template <class T>
requires(!std::is_lvalue_reference_v<T> && !std::is_const_v<T>) Value to_value(T&& v);
// The canonical text: write_canonical(to_tree(v)), written without the tree.
template <class T>
std::string to_canonical(const T& v);
// The same, appended to out.
template <class T>
void write_canonical(std::string& out, const T& v);
// Compact with the members of every object in key byte order, a later
// duplicate key winning: write_compact(to_value(v)), written without the
// tree. Appended to out.
template <class T>
void write_sorted(std::string& out, const T& v);
// The same of the array of get(x) for each x of items.
template <class Range, class Get>
void write_sorted_array(std::string& out, const Range& items, Get&& get);
template <class T>
std::string digest_of(const T& v);
// Lower-case hex SHA-256 of the canonical text of the array of get(x) for
// each x of items, hashed as it is written through one reused buffer.
template <class Range, class Get>
std::string canonical_array_digest(const Range& items, Get&& get);
// The compact size, or none as soon as it passes budget.
template <class T>
std::optional<std::size_t> compact_size(const T& v, std::size_t budget);

// ---------------------------------------------------------------- written text

// A T carried as the text write_sorted makes of it, written once where it
// is made: a large member of a reply is then one block of text, not a
// tree of small values. The compact and sorted writers and the JSON-value
// writer (as a written Value) take the text as it stands; the others read
// it back. Readers read a T and keep its text. The page's declarations
// give it T's type; T need be complete only where a Written<T> is made or
// read, so a header can hold one of a type it only names.
template <class T>
class Written {
public:
    using type = T;
    Written() : Written(T{}) {}
    explicit Written(const T& value) { write_sorted(text_, value); }
    // A text made without a T: byte for byte what write_sorted would make
    // of one.
    static Written of_sorted(std::string text) noexcept {
        Written w{Text{}};
        w.text_ = std::move(text);
        return w;
    }
    const std::string& text() const noexcept { return text_; }
    std::string take() && noexcept { return std::move(text_); }
    friend bool operator==(const Written&, const Written&) = default;

private:
    struct Text {};
    explicit Written(Text) noexcept {}
    std::string text_;
};

template <class T>
struct is_written : std::false_type {};
template <class T>
struct is_written<Written<T>> : std::true_type {};
template <class T>
inline constexpr bool is_written_v = is_written<T>::value;

// ---------------------------------------------------------------- messages

namespace msg {
std::string one_of(const std::string_view* names, std::size_t n);  // "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
std::string unknown_field(std::string_view key, const std::string_view* names, std::size_t n);
std::string unknown_variant(std::string_view key, const std::string_view* names, std::size_t n);
std::string duplicate_field(std::string_view key);
std::string missing_field(std::string_view key);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string struct_len(std::string_view expecting, std::size_t fields);  // "struct X with N elements"
std::string seq_len(std::size_t fields);                                 // "N elements in sequence"
}  // namespace msg

}  // namespace korvale::json

// The templates behind the declarations above, in dependency order.
#include "json/detail/entry.hpp"
#include "json/detail/kinds.hpp"
#include "json/detail/reading.hpp"
#include "json/detail/sources.hpp"
#include "json/detail/writing.hpp"
#include "json/variant.hpp"

// Compiled-once instances of records (see there).
#include "json/instances.hpp"
