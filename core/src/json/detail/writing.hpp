#pragma once
// Writing records through an emitter (json/write.hpp): each field kind's
// form, and records as objects of their members in declaration order.
// Part of json/json.hpp; not included directly.
#include <array>
#include <filesystem>
#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "json/detail/kinds.hpp"
#include "json/write.hpp"

namespace korvale::json::detail {

// The double whose shortest digits are the float's, so 0.1f writes as 0.1.
double widen_shortest(float f) noexcept;

template <class E, class T>
void write_record(E& e, const T& v);
template <class E, class T, class Rec>
void write_members(E& e, const T& v, const Rec& d);
template <class E, class T>
void write_variants(E& e, const T& v);  // json/variant.hpp
template <class E, class X>
void write_from(E& e, const X& v);

// 1: the emitter orders members by key token; 2: by key bytes; 0: as given.
template <class E>
inline constexpr int emitter_key_order = std::is_base_of_v<CanonicalEmitter, E> ? 1
                                         : std::is_base_of_v<SortedEmitter, E>  ? 2
                                                                                : 0;

// A key as an object begun in order takes it whole: "name": with its
// quotation marks and colon, for a name that needs no escape.
template <std::size_t N>
constexpr std::array<char, N + 3> key_token(std::string_view name) {
    std::array<char, N + 3> t{};
    t[0] = '"';
    for (std::size_t i = 0; i < N; ++i) t[i + 1] = name[i];
    t[N + 1] = '"';
    t[N + 2] = ':';
    return t;
}

// Maps held in the byte order of their keys (text, or UUIDs, whose text
// sorts as their bytes).
template <class X>
inline constexpr bool byte_ordered_map = std::is_same_v<typename X::key_compare, std::less<>> ||
                                         std::is_same_v<typename X::key_compare, std::less<typename X::key_type>>;

// Whether a key is written as it is and sorts among such keys by its bytes
// also in the canonical order: every byte after the quotation mark, which
// closes its token, and none a backslash.
inline bool high_plain_key(std::string_view k) noexcept {
    for (const char c : k)
        if (static_cast<unsigned char>(c) <= '"' || c == '\\') return false;
    return true;
}

template <class K, class F>
void with_key_text(const K& k, F&& f) {
    if constexpr (std::is_same_v<K, Uuid>) {
        const auto text = k.text();
        f(std::string_view(text.data(), text.size()));
    } else {
        f(std::string_view(k));
    }
}

// A map whose members already stand in the emitter's order, each key once,
// is written without the reordering: always for the sorted order, and for
// the canonical one when every key is high_plain_key.
template <class E, class X>
bool write_map_in_order(E& e, const X& map) {
    if constexpr (emitter_key_order<E> == 0 || !byte_ordered_map<X>) {
        return false;
    } else {
        if constexpr (emitter_key_order<E> == 1) {
            bool plain = true;
            for (const auto& [k, item] : map)
                with_key_text(k, [&](std::string_view t) { plain = plain && high_plain_key(t); });
            if (!plain) return false;
        }
        e.begin_object_in_order();
        for (const auto& [k, item] : map) {
            with_key_text(k, [&](std::string_view t) {
                if constexpr (emitter_key_order<E> == 1)
                    e.plain_key(t);
                else
                    e.key(t);
            });
            write_from(e, item);
        }
        e.end_object();
        return true;
    }
}

// The text of a Written<T>: copied by the emitters that take written text
// (compact, sorted, value); read back by the pretty and canonical ones,
// whose layout or key order is not the text's.
template <class E>
void write_written(E& e, const std::string& text) {
    if constexpr (emitter_key_order<E> != 1 && requires { e.written(std::string_view(text)); })
        e.written(text);
    else
        emit(e, Value::written(text));
}

template <class E, class X>
void write_from(E& e, const X& v) {
    if constexpr (is_written_v<X>) {
        write_written(e, v.text());
    } else if constexpr (HasCodec<X>) {
        // A codec may write its form straight to the emitter, sparing the
        // text encode would build.
        if constexpr (requires { Codec<X>::encode_to(e, v); })
            Codec<X>::encode_to(e, v);
        else
            write_from(e, Codec<X>::encode(v));
    } else if constexpr (std::is_same_v<X, std::string> || std::is_same_v<X, std::string_view>) {
        e.string(v);
    } else if constexpr (std::is_same_v<X, bool>) {
        e.boolean(v);
    } else if constexpr (std::is_integral_v<X> && std::is_unsigned_v<X>) {
        e.integer(static_cast<std::uint64_t>(v));
    } else if constexpr (std::is_integral_v<X>) {
        e.integer(static_cast<std::int64_t>(v));
    } else if constexpr (std::is_same_v<X, float>) {
        e.floating(widen_shortest(v));
    } else if constexpr (std::is_floating_point_v<X>) {
        e.floating(static_cast<double>(v));
    } else if constexpr (std::is_same_v<X, Uuid>) {
        const auto text = v.text();
        write_plain_text(e, std::string_view(text.data(), text.size()));
    } else if constexpr (std::is_same_v<X, std::filesystem::path>) {
        e.string(v.string());
    } else if constexpr (std::is_same_v<X, Value>) {
        emit(e, v);
    } else if constexpr (is_optional<X>::value) {
        if (v)
            write_from(e, *v);
        else
            e.null();
    } else if constexpr (is_vector<X>::value) {
        e.begin_array();
        for (const auto& item : v) write_from(e, item);
        e.end_array();
    } else if constexpr (is_string_map<X>::value) {
        if (write_map_in_order(e, v)) return;
        e.begin_object();
        for (const auto& [k, item] : v) {
            with_key_text(k, [&](std::string_view t) { e.key(t); });
            write_from(e, item);
        }
        e.end_object();
    } else if constexpr (is_std_array<X>::value) {
        e.begin_array();
        for (const auto& item : v) write_from(e, item);
        e.end_array();
    } else if constexpr (is_tuple<X>::value) {
        e.begin_array();
        std::apply([&](const auto&... items) { (write_from(e, items), ...); }, v);
        e.end_array();
    } else if constexpr (DescribedTransparent<X>) {
        write_from(e, v.*(json_transparent(type<X>).member));
    } else if constexpr (DescribedRecord<X>) {
        write_record(e, v);
    } else if constexpr (DescribedEnum<X>) {
        e.string(name_of(v));
    } else if constexpr (DescribedVariants<X>) {
        write_variants(e, v);
    } else {
        static_assert(sizeof(X) == 0, "no JSON form for this type: describe it or give it a Codec");
    }
}

template <class E, class T, class M>
void write_field(E& e, const T& v, const Flatten<T, M>& f) {
    write_members(e, v.*(f.member), record_of<M>);
}

// A field unless it is left out, its key written by key().
template <class E, class T, class F, class Key>
void write_field_keyed(E& e, const T& v, const F& f, Key&& key) {
    using C = typename F::codec_type;
    const auto& m = v.*(f.member);
    if (f.omit && f.omit(m)) return;
    key();
    if constexpr (std::is_void_v<C>)
        write_from(e, m);
    else
        write_from(e, C::encode(m));
}

template <class E, class T, class F>
void write_field(E& e, const T& v, const F& f) {
    write_field_keyed(e, v, f, [&] { e.key(f.name); });
}

// The members of a record, without the braces (tagged variants add their tag).
template <class E, class T, class Rec>
void write_members(E& e, const T& v, const Rec& d) {
    std::apply([&](const auto&... f) { (write_field(e, v, f), ...); }, d.fields);
    (void)e, (void)v;
}

// A record's members in the order a reordering emitter would leave them,
// worked out once from the names, so that its objects are written in that
// order and need no sorting at their close. Not known when a member is
// flattened, a name needs an escape or two names are the same.
template <std::size_t N>
struct KeyOrder {
    bool known = false;
    std::array<std::size_t, N> order{};
};

constexpr bool plain_key(std::string_view k) {
    for (const char c : k)
        if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
    return true;
}

// By the key bytes, or by the key token: the key and its closing quotation
// mark, which sorts "a!" before "a".
constexpr bool key_before(std::string_view a, std::string_view b, bool by_token) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    if (!by_token) return a.size() < b.size();
    const auto at = [](std::string_view s, std::size_t i) {
        return static_cast<unsigned char>(i < s.size() ? s[i] : '"');
    };
    return at(a, n) < at(b, n);
}

template <class Rec>
constexpr KeyOrder<Rec::size> key_order(const Rec& d, bool by_token) {
    constexpr std::size_t n = Rec::size;
    KeyOrder<n> out;
    std::array<std::string_view, n> names{};
    bool plain = true;
    std::size_t i = 0;
    std::apply(
        [&](const auto&... f) {
            ((plain = plain && !is_flatten<std::remove_cvref_t<decltype(f)>>::value && plain_key(name_of_field(f)),
              names[i++] = name_of_field(f)),
             ...);
        },
        d.fields);
    if (!plain) return out;
    for (std::size_t k = 0; k < n; ++k) out.order[k] = k;
    for (std::size_t k = 1; k < n; ++k)
        for (std::size_t j = k; j > 0 && key_before(names[out.order[j]], names[out.order[j - 1]], by_token); --j)
            std::swap(out.order[j], out.order[j - 1]);
    for (std::size_t k = 1; k < n; ++k)
        if (!key_before(names[out.order[k - 1]], names[out.order[k]], by_token)) return out;
    out.known = true;
    return out;
}

template <class T, bool ByToken>
inline constexpr auto record_key_order = key_order(record_of<T>, ByToken);

template <class T, std::size_t I>
inline constexpr auto field_key_token =
    key_token<name_of_field(std::get<I>(record_of<T>.fields)).size()>(name_of_field(std::get<I>(record_of<T>.fields)));

template <class E, class T>
void write_record(E& e, const T& v) {
    if constexpr (emitter_key_order<E> != 0) {
        constexpr auto& ko = record_key_order<T, emitter_key_order<E> == 1>;
        if constexpr (ko.known) {
            e.begin_object_in_order();
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (write_field_keyed(e, v, std::get<ko.order[I]>(record_of<T>.fields),
                                   [&] { e.key_token(field_key_token<T, ko.order[I]>); }),
                 ...);
            }
            (std::make_index_sequence<ko.order.size()>{});
            e.end_object();
            return;
        }
    }
    e.begin_object();
    write_members(e, v, record_of<T>);
    e.end_object();
}

}  // namespace korvale::json::detail
