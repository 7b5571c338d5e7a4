#pragma once
// A JSON value held in memory. The same node type serves two trees:
//  - the buffered value (parse_buffered): object members in document order,
//    a key written twice held twice;
//  - the parsed value (parse_value): object members in ascending byte order
//    of their keys, a later duplicate replacing the earlier.
// Numbers: an integer only when written without fraction or exponent and
// within 64 bits (unsigned when not negative); everything else is floating.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/error.hpp"

namespace korvale::json {

struct Member;

class Value {
public:
    enum class Kind : std::uint8_t { null, boolean, unsigned_integer, signed_integer, floating, string, array, object };

    Value() noexcept : kind_(Kind::null) {}
    Value(std::nullptr_t) noexcept : kind_(Kind::null) {}
    Value(bool b) noexcept : kind_(Kind::boolean) { scalar_.b = b; }
    Value(int v) noexcept : Value(static_cast<long long>(v)) {}
    Value(long v) noexcept : Value(static_cast<long long>(v)) {}
    Value(long long v) noexcept;  // non-negative values are held as unsigned
    Value(unsigned v) noexcept : Value(static_cast<unsigned long long>(v)) {}
    Value(unsigned long v) noexcept : Value(static_cast<unsigned long long>(v)) {}
    Value(unsigned long long v) noexcept : kind_(Kind::unsigned_integer) { scalar_.u = v; }
    Value(double d) noexcept : kind_(Kind::floating) { scalar_.d = d; }
    Value(std::string s) noexcept : kind_(Kind::string), string_(std::move(s)) {}
    Value(std::string_view s) : kind_(Kind::string), string_(s) {}
    Value(const char* s) : kind_(Kind::string), string_(s) {}

    static Value array(std::vector<Value> items = {});
    // Members are kept in the order given; see sort_members().
    static Value object(std::vector<Member> members = {});
    // An array or object kept as the text write_sorted made of it (the text
    // says which): the compact writer copies the text, sort_members() has
    // nothing to do, and the elements or members are read from the text when
    // first asked for. That first reading changes the value in place, so a
    // written value is read from one thread at a time.
    static Value written(std::string sorted);
    // The text of a written value not read yet; null otherwise.
    const std::string* written_text() const noexcept { return written_ ? &string_ : nullptr; }

    Kind kind() const noexcept { return kind_; }
    bool is_null() const noexcept { return kind_ == Kind::null; }
    bool is_bool() const noexcept { return kind_ == Kind::boolean; }
    bool is_integer() const noexcept { return kind_ == Kind::unsigned_integer || kind_ == Kind::signed_integer; }
    bool is_number() const noexcept { return is_integer() || kind_ == Kind::floating; }
    bool is_string() const noexcept { return kind_ == Kind::string; }
    bool is_array() const noexcept { return kind_ == Kind::array; }
    bool is_object() const noexcept { return kind_ == Kind::object; }

    // Accessors; calling one on another kind is a programming error
    // (checked: throws korvale::Error).
    bool as_bool() const;
    std::uint64_t as_u64() const;  // unsigned_integer
    std::int64_t as_i64() const;   // signed_integer, or unsigned up to INT64_MAX
    double as_double() const;      // any number
    const std::string& as_string() const;
    std::string& as_string();
    const std::vector<Value>& items() const;
    std::vector<Value>& items();
    const std::vector<Member>& members() const;
    std::vector<Member>& members();

    // Object members: the first member with this key, or null.
    const Value* find(std::string_view key) const noexcept;
    Value* find(std::string_view key) noexcept;
    // Sets a member of a sorted object: replaces an equal key, else inserts
    // at its place in byte order.
    void set(std::string key, Value v);
    // Appends to an array or (unsorted) to an object.
    void push_back(Value v);
    void push_back(std::string key, Value v);
    // Orders the members of every object in this tree by key bytes, a later
    // duplicate replacing the earlier: the parsed-value form.
    void sort_members();

    std::size_t size() const noexcept;  // elements or members; 0 otherwise

    friend bool operator==(const Value& a, const Value& b) noexcept;

private:
    void read_written() const;

    Kind kind_;
    mutable bool written_ = false;  // an array or object held as its text in string_
    union {
        bool b;
        std::uint64_t u;
        std::int64_t i;
        double d;
    } scalar_{};
    mutable std::string string_;
    mutable std::vector<Value> items_;
    mutable std::vector<Member> members_;
};

struct Member {
    std::string key;
    Value value;
    friend bool operator==(const Member&, const Member&) = default;
};

// Parsing. Errors are korvale::Error with a syntax text (syntax_text in
// json/text_reader.hpp) and " at line L column C"; the byte forms also
// refuse invalid UTF-8 in strings ("invalid unicode code point"). Pinned by
// the syntax rows of read_test.cpp and the corpus run by suite_test.cpp.
Value parse_buffered(std::string_view text);
Value parse_buffered(ByteView bytes);
Value parse_value(std::string_view text);
Value parse_value(ByteView bytes);
// The parsed value of a request's arguments: as parse_value, but "-0",
// written without fraction or exponent, is the integer 0.
Value parse_request_value(std::string_view text);
Value parse_request_value(ByteView bytes);

// Writers for a value tree.
std::string write_compact(const Value& v);  // members as held
std::string write_pretty(const Value& v);   // two-space indent, members as held
std::string write_sorted(const Value& v);   // compact, members sorted by key bytes
// Compact with members ordered by their escaped key bytes; floating-point
// numbers are refused (korvale::Error "canonical JSON has no floating-point form").
std::string write_canonical(const Value& v);
// Lower-case hex SHA-256 of write_canonical(v).
std::string digest(const Value& v);

// The texts that describe a value in "invalid type" messages.
std::string describe_float(double d);  // shortest digits, plain decimal, ".0" on whole values

}  // namespace korvale::json
