// The texts of reading errors: what was found ("integer `5`", "string
// \"x\"", "map"), what was expected, and the messages built from them.
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "json/json.hpp"

namespace korvale::json {

// ------------------------------------------------------------ descriptions

std::string describe(const Number& n) {
    // The switch has no default, so a kind outside the three falls through to the empty string
    // below it.
    switch (n.kind) {
        case Number::Kind::unsigned_integer: return fmt::format("integer `{}`", n.u);
        case Number::Kind::signed_integer: return fmt::format("integer `{}`", n.i);
        case Number::Kind::floating: return fmt::format("floating point `{}`", describe_float(n.d));
    }
    return {};
}

// The double quote passed as the last argument is the one that surrounds the text here, so the
// escaping and the delimiters must name the same character.
std::string describe_string(std::string_view s) {
    std::string out = "string \"";
    text::append_escaped_for_display(out, s, U'"');
    out += '"';
    return out;
}

// The wording for null comes from the caller. The other kinds read as in the Number overload, and
// containers are named by their shape without their contents.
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
// The wording depends on the count: `a` alone, then `a` or `b`, then one of `a`, `b`, `c`. The
// array must hold at least n names, and their order is kept.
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
    // Zero names are handled before one_of is called, since its empty text would otherwise land
    // after "expected".
    if (n == 0) return fmt::format("unknown field `{}`, there are no fields", key);
    return fmt::format("unknown field `{}`, expected {}", key, one_of(names, n));
}
std::string unknown_variant(std::string_view key, const std::string_view* names, std::size_t n) {
    // As for fields, but the empty case speaks of variants, a word one_of does not have.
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
// The plural follows the count: "struct P" with 1 gives "struct P with 1 element", with 0 or 2 it
// ends in "elements".
std::string struct_len(std::string_view expecting, std::size_t fields) {
    return fmt::format("{} with {} element{}", expecting, fields, fields == 1 ? "" : "s");
}
std::string seq_len(std::size_t fields) {
    return fmt::format("{} element{} in sequence", fields, fields == 1 ? "" : "s");
}
}  // namespace msg

namespace detail {
void throw_error(Failure&& f) {
    if (f.position)
        throw Error(fmt::format("{} at line {} column {}", f.message, f.position->line, f.position->column));
    throw Error(std::move(f.message));
}
// For a name P this gives "struct P", or "struct variant P" when is_variant is set.
std::string struct_expecting(std::string_view name, bool is_variant) {
    return fmt::format("struct {}{}", is_variant ? "variant " : "", name);
}
std::string internally_tagged_text(std::string_view name) { return fmt::format("internally tagged enum {}", name); }
// Joins the parts of a snake case name with their first letters raised: "foo_bar" becomes
// "FooBar".
std::string camel_case(std::string_view snake) {
    std::string out;
    // Starts set, so the first letter of the name is raised as well.
    bool up = true;
    for (char c : snake) {
        if (c == '_') {
            // Underscores are dropped, and several in a row, or one at either end, leave no trace.
            up = true;
            continue;
        }
        // ASCII lower case letters are changed and other bytes are copied. A digit uses up the
        // flag too, so "a_1b" gives "A1b".
        out.push_back(up && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        up = false;
    }
    return out;
}
std::string tuple_text(std::size_t n) { return fmt::format("a tuple of size {}", n); }
std::string array_text(std::size_t n) { return fmt::format("an array of length {}", n); }
// The bound is exclusive: for 3 variants the text is "variant index 0 <= i < 3".
std::string variant_index_text(std::size_t n) { return fmt::format("variant index 0 <= i < {}", n); }
std::string uuid_failed(std::string_view reason) { return fmt::format("UUID parsing failed: {}", reason); }
// The two overloads repeat the wording of describe for a Number, so a bare integer reads the same
// in messages; keep them in step.
std::string describe_integer(std::uint64_t u) { return fmt::format("integer `{}`", u); }
std::string describe_integer(std::int64_t i) { return fmt::format("integer `{}`", i); }
}  // namespace detail

}  // namespace korvale::json
