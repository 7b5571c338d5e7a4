#pragma once
// Writers. Records and values drive an emitter through one set of
// operations (null, boolean, integers, floating, string, begin/key/end of
// objects and arrays); the emitter decides the layout.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/value.hpp"

namespace korvale::json {

// Counts the bytes a writer would produce and stops the writer once they
// pass the budget, so measuring a huge value costs at most budget + 1 bytes
// of work.
class CountingSink {
public:
    struct Exceeded {};
    explicit CountingSink(std::size_t budget) noexcept : budget_(budget) {}
    void push_back(char) { add(1); }
    void append(const char*, std::size_t n) { add(n); }
    void append(std::string_view s) { add(s.size()); }
    std::size_t count() const noexcept { return count_; }

private:
    void add(std::size_t n) {
        count_ += n;
        if (count_ > budget_) throw Exceeded{};
    }
    std::size_t budget_;
    std::size_t count_ = 0;
};

// The compact escaping: quotation mark, backslash and the short control
// escapes; other controls as \u00xx; everything else raw UTF-8.
namespace detail {
// Whether any of the eight bytes at p needs an escape: below 0x20, or a
// quotation mark or backslash.
inline bool escape_in_eight(const char* p) noexcept {
    constexpr std::uint64_t ones = 0x0101010101010101ULL, high = 0x8080808080808080ULL;
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    auto has_zero = [&](std::uint64_t v) { return (v - ones) & ~v & high; };
    return (((x - 0x20 * ones) & ~x & high) | has_zero(x ^ ('"' * ones)) | has_zero(x ^ ('\\' * ones))) != 0;
}

// Whether any byte of s needs an escape: eight at a time, the last eight
// read again where the length is no multiple of eight.
inline bool needs_escape(std::string_view s) noexcept {
    const char* p = s.data();
    const std::size_t n = s.size();
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i)
            if (static_cast<unsigned char>(p[i]) < 0x20 || p[i] == '"' || p[i] == '\\') return true;
        return false;
    }
    for (std::size_t i = 0; i + 8 <= n; i += 8)
        if (escape_in_eight(p + i)) return true;
    return n % 8 != 0 && escape_in_eight(p + n - 8);
}
}  // namespace detail

template <class Out>
void write_escaped(Out& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    if (!detail::needs_escape(s)) {
        out.append(s.data(), s.size());
        out.push_back('"');
        return;
    }
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        while (i + 8 <= s.size() && !detail::escape_in_eight(s.data() + i)) i += 8;
        if (i == s.size()) break;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out.append("\\\"", 2); break;
            case '\\': out.append("\\\\", 2); break;
            case '\b': out.append("\\b", 2); break;
            case '\f': out.append("\\f", 2); break;
            case '\n': out.append("\\n", 2); break;
            case '\r': out.append("\\r", 2); break;
            case '\t': out.append("\\t", 2); break;
            default: {
                const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out.append(esc, 6);
            }
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

// Shortest digits that read back as d: plain decimal from 1e-5 up to below
// 1e16, exponent form outside ("1e16", "1e300", "1.5e-7"); whole values keep
// ".0"; non-finite values are written as null. Pinned by JsonWrite.Doubles
// in write_test.cpp.
void format_double(std::string& out, double d);

template <class Out>
void write_double(Out& out, double d) {
    std::string s;
    format_double(s, d);
    out.append(s.data(), s.size());
}

template <class Out>
void write_integer(Out& out, std::uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}
template <class Out>
void write_integer(Out& out, std::int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// The scalar operations every text emitter shares; Self::sep() places the
// separator and line break before a value.
template <class Out, class Self>
class TextEmitter {
public:
    explicit TextEmitter(Out& out) noexcept : out_(out) {}
    void null() {
        self().sep();
        out_.append("null", 4);
    }
    void boolean(bool b) {
        self().sep();
        b ? out_.append("true", 4) : out_.append("false", 5);
    }
    void integer(std::uint64_t v) {
        self().sep();
        write_integer(out_, v);
    }
    void integer(std::int64_t v) {
        self().sep();
        write_integer(out_, v);
    }
    void floating(double d) {
        self().sep();
        write_double(out_, d);
    }
    void string(std::string_view s) {
        self().sep();
        write_escaped(out_, s);
    }
    // A text known to hold nothing to escape, copied without looking.
    void plain_string(std::string_view s) {
        self().sep();
        out_.push_back('"');
        out_.append(s.data(), s.size());
        out_.push_back('"');
    }

protected:
    Self& self() { return static_cast<Self&>(*this); }
    Out& out_;
};

// No white space; members in the order they are given.
template <class Out>
class CompactEmitter : public TextEmitter<Out, CompactEmitter<Out>> {
    using Base = TextEmitter<Out, CompactEmitter<Out>>;
    friend Base;

public:
    explicit CompactEmitter(Out& out) noexcept : Base(out) {}
    void begin_object() {
        sep();
        out_.push_back('{');
        comma_ = false;
    }
    void key(std::string_view k) {
        sep();
        write_escaped(out_, k);
        out_.push_back(':');
        comma_ = false;
    }
    void end_object() {
        out_.push_back('}');
        comma_ = true;
    }
    void begin_array() {
        sep();
        out_.push_back('[');
        comma_ = false;
    }
    void end_array() {
        out_.push_back(']');
        comma_ = true;
    }
    // A value already written in this layout, copied as it stands.
    void written(std::string_view text) {
        sep();
        out_.append(text.data(), text.size());
    }

protected:
    using Base::out_;
    void sep() {
        if (comma_) out_.push_back(',');
        comma_ = true;
    }
    bool comma_ = false;
};

// One member or element a line, two spaces per level, ": " after keys,
// empty containers as [] and {}, no final line break.
template <class Out>
class PrettyEmitter : public TextEmitter<Out, PrettyEmitter<Out>> {
    using Base = TextEmitter<Out, PrettyEmitter<Out>>;
    friend Base;
    using Base::out_;

public:
    explicit PrettyEmitter(Out& out) noexcept : Base(out) {}
    void begin_object() { open('{'); }
    void key(std::string_view k) {
        sep();
        write_escaped(out_, k);
        out_.append(": ", 2);
        after_key_ = true;
    }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

private:
    void sep() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (depth_ == 0) return;
        if (!first_) out_.push_back(',');
        first_ = false;
        newline();
    }
    void open(char c) {
        sep();
        out_.push_back(c);
        ++depth_;
        first_ = true;
    }
    void close(char c) {
        --depth_;
        if (!first_) newline();
        first_ = false;
        out_.push_back(c);
    }
    void newline() {
        out_.push_back('\n');
        for (int i = 0; i < depth_; ++i) out_.append("  ", 2);
    }
    int depth_ = 0;
    bool first_ = true;
    bool after_key_ = false;
};

// Appends to a string through a raw pointer, the string grown ahead of the
// text and cut back to it when the buffer goes: the reordering emitters
// write many short pieces, and the string's own appends check its capacity
// and terminate it on every one. Until then the string holds more than the
// text; text() is what has been written.
class TextBuffer {
public:
    explicit TextBuffer(std::string& s);
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer() { s_.resize(size()); }

    void push_back(char c) {
        if (at_ == end_) grow(1);
        *at_++ = c;
    }
    void append(const char* p, std::size_t n) {
        if (static_cast<std::size_t>(end_ - at_) < n) grow(n);
        // Most pieces are short: two overlapping fixed-size copies spare
        // the call.
        if (n >= 8 && n <= 16) {
            std::memcpy(at_, p, 8);
            std::memcpy(at_ + n - 8, p + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(at_, p, 4);
            std::memcpy(at_ + n - 4, p + n - 4, 4);
        } else if (n != 0) {
            std::memcpy(at_, p, n);
        }
        at_ += n;
    }
    template <std::size_t N>
    void append(const std::array<char, N>& text) {
        if (static_cast<std::size_t>(end_ - at_) < N) grow(N);
        std::memcpy(at_, text.data(), N);
        at_ += N;
    }
    void append(std::string_view s) { append(s.data(), s.size()); }
    std::size_t size() const noexcept { return static_cast<std::size_t>(at_ - s_.data()); }
    // Cuts the text back to its first n bytes, n at most size().
    void resize(std::size_t n) noexcept { at_ = s_.data() + n; }
    std::string_view text() const noexcept { return {s_.data(), size()}; }

private:
    void grow(std::size_t n);
    std::string& s_;
    char* at_ = nullptr;
    char* end_ = nullptr;
};

namespace detail {
// Built before the emitter that writes into it.
struct HeldBuffer {
    explicit HeldBuffer(std::string& out) : buffer(out) {}
    TextBuffer buffer;
};
}  // namespace detail

// Compact, the members of each object reordered at its close, of a key met
// twice the later value standing; appends to out, which holds the text
// once the emitter is gone. The order is that of the escaped key tokens
// (closing quotation mark included) or of the key bytes.
class ReorderingEmitter : private detail::HeldBuffer, public CompactEmitter<TextBuffer> {
public:
    void begin_object();
    // An object whose members come already in order, each key once.
    void begin_object_in_order();
    void key(std::string_view k) {
        if (!objects_.empty() && objects_.back() == kInOrder) return CompactEmitter::key(k);
        held_key(k);
    }
    // In an object begun in order, a key that needs no escape...
    void plain_key(std::string_view k) {
        sep();
        out_.push_back('"');
        out_.append(k.data(), k.size());
        out_.append("\":", 2);
        comma_ = false;
    }
    // ...or its whole token, quotation marks and colon included.
    template <std::size_t N>
    void key_token(const std::array<char, N>& token) {
        sep();
        out_.append(token);
        comma_ = false;
    }
    void end_object() {
        if (objects_.back() == kInOrder) {
            objects_.pop_back();
            return CompactEmitter::end_object();
        }
        end_held_object();
    }
    // The text written so far, what out held before included; between the
    // elements of a top-level array it may be taken and cleared.
    std::string_view text() const noexcept { return buffer.text(); }
    void clear_text() noexcept { buffer.resize(0); }

protected:
    enum class Order : std::uint8_t { escaped_token, key_bytes };
    ReorderingEmitter(std::string& out, Order order) : HeldBuffer(out), CompactEmitter(buffer), order_by_(order) {}

private:
    void held_key(std::string_view k);
    void end_held_object();
    // One member in out_: its key token starts at begin, ':' follows at
    // colon; its key's bytes are keys_[key, key + key_size).
    struct Written {
        std::size_t begin, colon, key, key_size;
    };
    static constexpr std::size_t kInOrder = static_cast<std::size_t>(-1);
    Order order_by_;
    // Index into members_ of each open object's first member; kInOrder for
    // an object that keeps no members.
    std::vector<std::size_t> objects_;
    std::vector<Written> members_;
    std::vector<std::uint32_t> order_;
    std::string moved_;
    std::string keys_;
};

// The canonical text, written as the values come: members ordered by their
// escaped key token; floating point refused with "canonical JSON has no
// floating-point form".
class CanonicalEmitter : public ReorderingEmitter {
public:
    explicit CanonicalEmitter(std::string& out) : ReorderingEmitter(out, Order::escaped_token) {}
    [[noreturn]] void floating(double);
};

// The sorted text (write_sorted), written as the values come: members
// ordered by their key bytes, which is also write_compact of the JSON-value
// writer's tree.
class SortedEmitter : public ReorderingEmitter {
public:
    explicit SortedEmitter(std::string& out) : ReorderingEmitter(out, Order::key_bytes) {}
};

// Writes a text known to need no escaping (hex digits, ids) through an
// emitter, which may copy it without looking for characters to escape.
template <class E>
void write_plain_text(E& e, std::string_view s) {
    if constexpr (requires { e.plain_string(s); })
        e.plain_string(s);
    else
        e.string(s);
}

// Builds a Value tree; with sorted set, object members come in ascending
// byte order of their keys (the JSON-value writer), else as given.
class ValueEmitter {
public:
    // Whether the written texts it is given may be moved from: only for a
    // value its owner gives up (to_value of an rvalue).
    enum class Texts : std::uint8_t { copied, taken };
    explicit ValueEmitter(bool sorted, Texts texts = Texts::copied) noexcept : sorted_(sorted), texts_(texts) {}
    void null() { put(Value()); }
    void boolean(bool b) { put(Value(b)); }
    void integer(std::uint64_t v) { put(Value(static_cast<unsigned long long>(v))); }
    void integer(std::int64_t v) { put(Value(static_cast<long long>(v))); }
    void floating(double d) { put(Value(d)); }
    void string(std::string_view s) { put(Value(std::string(s))); }
    // A value already written by write_sorted, kept as its text.
    void written(std::string_view text) { put(Value::written(std::string(text))); }
    void written(const std::string& text) {
        if (texts_ == Texts::taken)
            put(Value::written(std::move(const_cast<std::string&>(text))));
        else
            put(Value::written(text));
    }
    void begin_object() { stack_.push_back({Value::object(), {}}); }
    void key(std::string_view k) { stack_.back().key.assign(k); }
    void end_object() { pop(); }
    void begin_array() { stack_.push_back({Value::array(), {}}); }
    void end_array() { pop(); }
    Value take() { return std::move(result_); }

private:
    struct Open {
        Value value;
        std::string key;
    };
    void put(Value v);
    void pop();
    std::vector<Open> stack_;
    Value result_;
    bool sorted_;
    Texts texts_;
};

// Drives an emitter through a value tree, members as held.
template <class E>
void emit(E& e, const Value& v) {
    if constexpr (std::is_same_v<E, CompactEmitter<std::string>>) {
        if (const std::string* text = v.written_text()) return e.written(*text);
    }
    switch (v.kind()) {
        case Value::Kind::null: e.null(); break;
        case Value::Kind::boolean: e.boolean(v.as_bool()); break;
        case Value::Kind::unsigned_integer: e.integer(v.as_u64()); break;
        case Value::Kind::signed_integer: e.integer(v.as_i64()); break;
        case Value::Kind::floating: e.floating(v.as_double()); break;
        case Value::Kind::string: e.string(v.as_string()); break;
        case Value::Kind::array:
            e.begin_array();
            for (const auto& item : v.items()) emit(e, item);
            e.end_array();
            break;
        case Value::Kind::object:
            e.begin_object();
            for (const auto& m : v.members()) {
                e.key(m.key);
                emit(e, m.value);
            }
            e.end_object();
            break;
    }
}

}  // namespace korvale::json
