#pragma once
// The entry points declared in json/json.hpp: each runs a source and a
// field reader, or an emitter and a field writer, and turns a reader's
// Failure into korvale::Error. Part of json/json.hpp; not included directly.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/encoding.hpp"
#include "base/hash.hpp"
#include "json/detail/reading.hpp"
#include "json/detail/writing.hpp"

namespace korvale::json {

namespace detail {
// Appends " at line L column C" when the failure has a place.
[[noreturn]] void throw_error(Failure&& f);
}  // namespace detail

template <class E>
std::string_view name_of(E value) {
    const auto& d = detail::enum_of<E>;
    for (const auto& [v, n] : d.values)
        if (v == value) return n;
    return {};
}

namespace detail {
template <class T>
T read_text(std::string_view text, bool check_utf8) {
    T out{};
    try {
        TextReader r(text, check_utf8);
        TextSource s(r);
        read_into(s, out);
        r.end();
    } catch (Failure& f) {
        throw_error(std::move(f));
    }
    return out;
}
template <class T, class S>
T read_tree(const Value& v) {
    T out{};
    try {
        S s(v);
        read_into(s, out);
    } catch (Failure& f) {
        throw_error(std::move(f));
    }
    return out;
}
}  // namespace detail

template <class T>
T from_text(std::string_view text) {
    return detail::read_text<T>(text, false);
}

template <class T>
T from_bytes(ByteView bytes) {
    return detail::read_text<T>(as_chars(bytes), true);
}

template <class T>
T from_buffered(const Value& v) {
    return detail::read_tree<T, detail::BufferedSource>(v);
}

template <class T>
T from_value(const Value& v) {
    return detail::read_tree<T, detail::ValueSource>(v);
}

template <class T>
T from_content(const Value& v) {
    return detail::read_tree<T, detail::TreeSource<true, false>>(v);
}

template <class T>
void write_compact(std::string& out, const T& v) {
    CompactEmitter<std::string> e(out);
    detail::write_from(e, v);
}

template <class T>
std::string to_compact(const T& v) {
    std::string out;
    write_compact(out, v);
    return out;
}

template <class T>
std::string to_pretty(const T& v) {
    std::string out;
    PrettyEmitter<std::string> e(out);
    detail::write_from(e, v);
    return out;
}

template <class T>
Value to_tree(const T& v) {
    ValueEmitter e(false);
    detail::write_from(e, v);
    return e.take();
}

template <class T>
Value to_value(const T& v) {
    ValueEmitter e(true);
    detail::write_from(e, v);
    return e.take();
}

template <class T>
requires(!std::is_lvalue_reference_v<T> && !std::is_const_v<T>) Value to_value(T&& v) {
    // v is the caller's own, not const: its texts may be taken.
    ValueEmitter e(true, ValueEmitter::Texts::taken);
    detail::write_from(e, std::as_const(v));
    return e.take();
}

template <class T>
void write_canonical(std::string& out, const T& v) {
    CanonicalEmitter e(out);
    detail::write_from(e, v);
}

template <class T>
std::string to_canonical(const T& v) {
    std::string out;
    write_canonical(out, v);
    return out;
}

template <class T>
void write_sorted(std::string& out, const T& v) {
    SortedEmitter e(out);
    detail::write_from(e, v);
}

template <class Range, class Get>
void write_sorted_array(std::string& out, const Range& items, Get&& get) {
    SortedEmitter e(out);
    e.begin_array();
    for (const auto& x : items) detail::write_from(e, get(x));
    e.end_array();
}

template <class T>
std::string digest_of(const T& v) {
    return sha256_hex(to_canonical(v));
}

template <class Range, class Get>
std::string canonical_array_digest(const Range& items, Get&& get) {
    // Between two elements no object is open, so the text written so far
    // can go to the hash and the buffer start again.
    constexpr std::size_t kChunk = 1 << 16;
    Sha256 hash;
    std::string text;
    text.reserve(2 * kChunk);
    CanonicalEmitter e(text);
    e.begin_array();
    for (const auto& x : items) {
        detail::write_from(e, get(x));
        if (e.text().size() >= kChunk) {
            hash.update(e.text());
            e.clear_text();
        }
    }
    e.end_array();
    hash.update(e.text());
    const Digest d = hash.finish();
    return hex_encode(ByteView(d.data(), d.size()));
}

template <class T>
std::optional<std::size_t> compact_size(const T& v, std::size_t budget) {
    CountingSink sink(budget);
    try {
        CompactEmitter<CountingSink> e(sink);
        detail::write_from(e, v);
    } catch (CountingSink::Exceeded&) {
        return std::nullopt;
    }
    return sink.count();
}

}  // namespace korvale::json
