#pragma once
// Writing records through an emitter (json/write.hpp): each field kind's
// form, and records as objects of their members in declaration order.
// Part of json/json.hpp; not included directly.
#include <filesystem>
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
void write_from(E& e, const X& v) {
    if constexpr (HasCodec<X>) {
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
        e.string(std::string_view(text.data(), text.size()));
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
        e.begin_object();
        for (const auto& [k, item] : v) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(k)>, Uuid>)
                e.key(k.to_string());
            else
                e.key(k);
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

template <class E, class T, class F>
void write_field(E& e, const T& v, const F& f) {
    using C = typename F::codec_type;
    const auto& m = v.*(f.member);
    if (f.omit && f.omit(m)) return;
    e.key(f.name);
    if constexpr (std::is_void_v<C>)
        write_from(e, m);
    else
        write_from(e, C::encode(m));
}

// The members of a record, without the braces (tagged variants add their tag).
template <class E, class T, class Rec>
void write_members(E& e, const T& v, const Rec& d) {
    std::apply([&](const auto&... f) { (write_field(e, v, f), ...); }, d.fields);
    (void)e, (void)v;
}

template <class E, class T>
void write_record(E& e, const T& v) {
    e.begin_object();
    write_members(e, v, record_of<T>);
    e.end_object();
}

}  // namespace korvale::json::detail
