#pragma once
// The sources record readers pull from: JSON text (through TextReader) and
// value trees (buffered or parsed). Both offer one set of operations, so a
// field kind's reader is written once for every source. Part of
// json/json.hpp; not included directly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/text_reader.hpp"
#include "json/value.hpp"

namespace korvale::json {

enum class Form : std::uint8_t { map, seq };

namespace detail {

// What a reader expected, for its error alone: a text, or a function that
// makes it, so that a record read without fault formats nothing.
template <class E>
std::string expected_text(const E& expected) {
    if constexpr (std::is_invocable_v<const E&>)
        return expected();
    else
        return std::string(std::string_view(expected));
}

// ------------------------------------------------------------ the text source

class TextSource {
public:
    static constexpr bool is_text = true;
    static constexpr bool null_is_unit = false;
    explicit TextSource(TextReader& r) noexcept : r_(r) {}
    TextReader& reader() noexcept { return r_; }

    struct Cursor {
        Form form;
        bool first = true;
    };

    // An error about the value just read: at the place the reader stopped.
    [[noreturn]] void fail_now(std::string m) { throw Failure{std::move(m), r_.position()}; }
    [[noreturn]] void invalid_type(std::string_view expected) { r_.invalid_type(expected); }

    void string(std::string& out) {
        const int c = r_.peek_ws();
        if (c == '"') {
            r_.eat();
            out.assign(r_.parse_string(r_.scratch));
            return;
        }
        if (c < 0) r_.fail_peek(Syntax::eof_value);
        r_.invalid_type("a string");
    }
    // The string as a view valid until the next read.
    std::string_view string_view(std::string_view expected) {
        const int c = r_.peek_ws();
        if (c == '"') {
            r_.eat();
            return r_.parse_string(r_.scratch);
        }
        if (c < 0) r_.fail_peek(Syntax::eof_value);
        r_.invalid_type(expected);
    }
    bool boolean() {
        const int c = r_.peek_ws();
        if (c == 't') {
            r_.eat();
            r_.parse_ident("rue");
            return true;
        }
        if (c == 'f') {
            r_.eat();
            r_.parse_ident("alse");
            return false;
        }
        if (c < 0) r_.fail_peek(Syntax::eof_value);
        r_.invalid_type("a boolean");
    }
    Number number(std::string_view expected) {
        const int c = r_.peek_ws();
        if (c == '-') {
            r_.eat();
            return r_.parse_number(false);
        }
        if (c >= '0' && c <= '9') return r_.parse_number(true);
        if (c < 0) r_.fail_peek(Syntax::eof_value);
        r_.invalid_type(expected);
    }
    // Consumes a null and says so; anything else stays.
    bool null() {
        if (r_.peek_ws() != 'n') return false;
        r_.eat();
        r_.parse_ident("ull");
        return true;
    }
    void unit() {
        const int c = r_.peek_ws();
        if (c == 'n') {
            r_.eat();
            r_.parse_ident("ull");
            return;
        }
        if (c < 0) r_.fail_peek(Syntax::eof_value);
        r_.invalid_type("unit");
    }
    void any(Value& out) { r_.parse_value(out, true); }
    void hold(Value& out) { r_.parse_value(out, false); }  // as met, for a later read
    void skip() { r_.skip_value(); }

    template <class E>
    Cursor begin_struct(const E& expected) {
        const int c = r_.peek_ws();
        if (c == '{' || c == '[') {
            r_.enter();
            r_.eat();
            return {c == '{' ? Form::map : Form::seq};
        }
        if (c < 0) r_.fail_peek(Syntax::eof_value);
        r_.invalid_type(expected_text(expected));
    }
    template <class E>
    Cursor begin_seq(const E& expected) {
        return begin(expected, '[', Form::seq);
    }
    template <class E>
    Cursor begin_map(const E& expected) {
        return begin(expected, '{', Form::map);
    }

    bool next_key(Cursor& cur, std::string_view& key);
    void value(Cursor&);  // the colon between key and value
    bool next_element(Cursor& cur);
    void seq_rest(Cursor&, std::size_t) {}  // surplus elements fail at the close
    void end(Cursor& cur) {
        r_.leave();
        cur.form == Form::map ? end_map() : end_seq();
    }
    // An error inside: the close is still looked at (it moves the place an
    // unplaced error is reported at), its own error is dropped.
    void abandon(Cursor& cur, Failure& f) noexcept;

private:
    template <class E>
    Cursor begin(const E& expected, char open, Form form) {
        const int c = r_.peek_ws();
        if (c == open) {
            r_.enter();
            r_.eat();
            return {form};
        }
        if (c < 0) r_.fail_peek(Syntax::eof_value);
        r_.invalid_type(expected_text(expected));
    }
    void end_map();
    void end_seq();
    TextReader& r_;
};

// ------------------------------------------------------------ the tree sources

// Buffered: members in document order, duplicates kept, surplus array
// elements "N elements in sequence", null described as "unit value", unit
// also given as {}. Parsed value: the value reader's rules.
// UnitText: null is described as "unit value" (the buffered readers of
// records), else as "null" (requests, and content held by tagged readers).
template <bool Buffered, bool UnitText = Buffered>
class TreeSource {
public:
    static constexpr bool is_text = false;
    static constexpr bool buffered = Buffered;
    static constexpr bool null_is_unit = UnitText;
    static constexpr std::string_view null_text = UnitText ? "unit value" : "null";

    explicit TreeSource(const Value& v) noexcept : cur_(&v) {}
    const Value& current() const noexcept { return *cur_; }

    struct Cursor {
        Form form;
        const Value* node;
        std::size_t i = 0;
    };

    [[noreturn]] void fail_now(std::string m) { fail(std::move(m)); }
    [[noreturn]] void invalid_type(std::string_view expected) {
        fail(msg::invalid_type(describe(*cur_, null_text), expected));
    }

    void string(std::string& out) {
        if (!cur_->is_string()) invalid_type("a string");
        out = cur_->as_string();
    }
    std::string_view string_view(std::string_view expected) {
        if (!cur_->is_string()) invalid_type(expected);
        return cur_->as_string();
    }
    bool boolean() {
        if (!cur_->is_bool()) invalid_type("a boolean");
        return cur_->as_bool();
    }
    Number number(std::string_view expected) {
        switch (cur_->kind()) {
            case Value::Kind::unsigned_integer: return {Number::Kind::unsigned_integer, cur_->as_u64(), 0, 0};
            case Value::Kind::signed_integer: return {Number::Kind::signed_integer, 0, cur_->as_i64(), 0};
            case Value::Kind::floating: return {Number::Kind::floating, 0, 0, cur_->as_double()};
            default: invalid_type(expected);
        }
    }
    bool null() const noexcept { return cur_->is_null(); }
    void unit() {
        if (cur_->is_null()) return;
        if (Buffered && cur_->is_object() && cur_->members().empty()) return;
        invalid_type("unit");
    }
    void any(Value& out) {
        out = *cur_;
        if constexpr (Buffered) out.sort_members();
    }
    void hold(Value& out) { out = *cur_; }
    void skip() noexcept {}

    template <class E>
    Cursor begin_struct(const E& expected) {
        if (cur_->is_object()) return {Form::map, cur_};
        if (cur_->is_array()) return {Form::seq, cur_};
        invalid_type(expected_text(expected));
    }
    template <class E>
    Cursor begin_seq(const E& expected) {
        if (!cur_->is_array()) invalid_type(expected_text(expected));
        return {Form::seq, cur_};
    }
    template <class E>
    Cursor begin_map(const E& expected) {
        if (!cur_->is_object()) invalid_type(expected_text(expected));
        return {Form::map, cur_};
    }
    bool next_key(Cursor& c, std::string_view& key) {
        const auto& ms = c.node->members();
        if (c.i >= ms.size()) return false;
        key = ms[c.i].key;
        cur_ = &ms[c.i].value;
        ++c.i;
        return true;
    }
    void value(Cursor&) noexcept {}
    bool next_element(Cursor& c) {
        const auto& items = c.node->items();
        if (c.i >= items.size()) return false;
        cur_ = &items[c.i++];
        return true;
    }
    void seq_rest(Cursor& c, std::size_t) {
        const std::size_t n = c.node->items().size();
        if (c.i >= n) return;
        if constexpr (Buffered)
            fail(msg::invalid_length(n, msg::seq_len(c.i)));
        else
            fail(msg::invalid_length(n, "fewer elements in array"));
    }
    void end(Cursor& c) noexcept { cur_ = c.node; }
    void abandon(Cursor&, Failure&) noexcept {}

    // Repositions on a value held elsewhere (a member taken out by a tagged
    // reader).
    void at(const Value& v) noexcept { cur_ = &v; }

private:
    const Value* cur_;
};

using BufferedSource = TreeSource<true>;
using ValueSource = TreeSource<false>;

}  // namespace detail
}  // namespace korvale::json
