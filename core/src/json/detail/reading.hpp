#pragma once
// Reading records from a source: the reader of each field kind, records in
// their object and array forms (flattened members included) and
// enumerations. Part of json/json.hpp; not included directly.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "json/detail/kinds.hpp"
#include "json/detail/sources.hpp"

namespace korvale::json::detail {

std::string struct_expecting(std::string_view name, bool is_variant);
std::string tuple_text(std::size_t n);
std::string array_text(std::size_t n);
std::string describe_integer(std::uint64_t u);
std::string describe_integer(std::int64_t i);
std::string uuid_failed(std::string_view reason);
std::string internally_tagged_text(std::string_view name);

// ------------------------------------------------------------ field kinds

template <class I>
constexpr std::string_view int_name() {
    if constexpr (std::is_unsigned_v<I>) {
        if constexpr (sizeof(I) == 1)
            return "u8";
        else if constexpr (sizeof(I) == 2)
            return "u16";
        else if constexpr (sizeof(I) == 4)
            return "u32";
        else
            return "u64";
    } else {
        if constexpr (sizeof(I) == 1)
            return "i8";
        else if constexpr (sizeof(I) == 2)
            return "i16";
        else if constexpr (sizeof(I) == 4)
            return "i32";
        else
            return "i64";
    }
}

template <class I, class S>
I read_integer(S& s, std::string_view expected) {
    const Number n = s.number(expected);
    switch (n.kind) {
        case Number::Kind::floating: s.fail_now(msg::invalid_type(describe(n), expected));
        case Number::Kind::unsigned_integer:
            if (n.u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
                s.fail_now(msg::invalid_value(describe_integer(n.u), expected));
            return static_cast<I>(n.u);
        case Number::Kind::signed_integer:
            if constexpr (std::is_unsigned_v<I>) {
                s.fail_now(msg::invalid_value(describe_integer(n.i), expected));
            } else {
                if (n.i < static_cast<std::int64_t>(std::numeric_limits<I>::min()))
                    s.fail_now(msg::invalid_value(describe_integer(n.i), expected));
                return static_cast<I>(n.i);
            }
    }
    return I{};
}

template <class S, class E, std::size_t N>
E read_enum(S& s, const Enumeration<E, N>& d);

template <class S, class T>
void read_record(S& s, T& out);

template <class S, class T>
void read_variants(S& s, T& out);  // json/variant.hpp


template <class S, class X>
void read_into(S& s, X& out, std::string_view expecting = {}) {
    if constexpr (is_written_v<X>) {
        typename X::type value{};
        read_into(s, value, expecting);
        out = X(value);
    } else if constexpr (requires(std::string_view t) { Codec<X>::decode_view(t); }) {
        // A text decoded where it stands: no string is made for it.
        auto r = Codec<X>::decode_view(s.string_view("a string"));
        if (!r) s.fail_now(std::move(r.error()));
        out = std::move(*r);
    } else if constexpr (HasCodec<X>) {
        typename Codec<X>::Wire w{};
        read_into(s, w);
        auto r = Codec<X>::decode(std::move(w));
        if (!r) s.fail_now(std::move(r.error()));
        out = std::move(*r);
    } else if constexpr (std::is_same_v<X, std::string>) {
        s.string(out);
    } else if constexpr (std::is_same_v<X, bool>) {
        out = s.boolean();
    } else if constexpr (std::is_integral_v<X>) {
        out = read_integer<X>(s, expecting.empty() ? int_name<X>() : expecting);
    } else if constexpr (std::is_floating_point_v<X>) {
        const Number n = s.number(sizeof(X) == 4 ? "f32" : "f64");
        out = static_cast<X>(n.kind == Number::Kind::floating           ? n.d
                             : n.kind == Number::Kind::unsigned_integer ? static_cast<double>(n.u)
                                                                        : static_cast<double>(n.i));
    } else if constexpr (std::is_same_v<X, Uuid>) {
        const auto text = s.string_view("a formatted UUID string");
        auto r = parse_uuid(text);
        if (!r) s.fail_now(uuid_failed(r.error()));
        out = *r;
    } else if constexpr (std::is_same_v<X, std::filesystem::path>) {
        out = std::filesystem::path(std::string(s.string_view("path string")));
    } else if constexpr (std::is_same_v<X, Value>) {
        s.any(out);
    } else if constexpr (is_optional<X>::value) {
        if (s.null()) {
            out.reset();
        } else {
            out.emplace();
            read_into(s, *out, expecting);
        }
    } else if constexpr (is_vector<X>::value) {
        out.clear();
        auto c = s.begin_seq("a sequence");
        try {
            while (s.next_element(c)) read_into(s, out.emplace_back(), expecting);
        } catch (Failure& f) {
            s.abandon(c, f);
            throw;
        }
        s.end(c);
        // What is read is mostly kept as read (views of a whole log), so
        // without the room left from growing.
        out.shrink_to_fit();
    } else if constexpr (is_string_map<X>::value) {
        const auto read_map = [&](X& into) {
            into.clear();
            auto c = s.begin_map("a map");
            try {
                std::string_view key;
                while (s.next_key(c, key)) {
                    typename X::key_type k{};
                    if constexpr (std::is_same_v<typename X::key_type, Uuid>) {
                        auto u = parse_uuid(key);
                        if (!u) s.fail_now(uuid_failed(u.error()));
                        k = *u;
                    } else {
                        k = typename X::key_type(key);
                    }
                    s.value(c);
                    // A later key replaces the earlier, also one naming the
                    // same UUID in another text form.
                    read_into(s, into[std::move(k)], expecting);
                }
            } catch (Failure& f) {
                s.abandon(c, f);
                throw;
            }
            s.end(c);
        };
        if constexpr (requires { out.shrink_to_fit(); } && std::is_same_v<typename X::mapped_type, std::string>) {
            // A flat map of texts (a contact's fields, kept as read for
            // the log's life) is read into room the thread keeps, then
            // moved into room of its size: one allocation, where growing
            // entry by entry and shrinking after would make several. Its
            // values hold no map, so no read of one comes in between.
            thread_local X held;
            read_map(held);
            X sized;
            sized.reserve(held.size());
            for (auto& entry : held) sized.try_emplace(std::move(entry.first), std::move(entry.second));
            held.clear();
            out = std::move(sized);
        } else {
            read_map(out);
            if constexpr (requires { out.shrink_to_fit(); }) out.shrink_to_fit();
        }
    } else if constexpr (is_tuple<X>::value) {
        constexpr std::size_t n = std::tuple_size_v<X>;
        const std::string expected = tuple_text(n);
        auto c = s.begin_seq(expected);
        try {
            std::apply(
                [&](auto&... items) {
                    std::size_t i = 0;
                    const auto one = [&](auto& item) {
                        if (!s.next_element(c)) fail(msg::invalid_length(i, expected));
                        read_into(s, item);
                        ++i;
                    };
                    (one(items), ...);
                },
                out);
            s.seq_rest(c, n);
        } catch (Failure& f) {
            s.abandon(c, f);
            throw;
        }
        s.end(c);
    } else if constexpr (is_std_array<X>::value) {
        constexpr std::size_t n = std::tuple_size_v<X>;
        const std::string expected = array_text(n);
        auto c = s.begin_seq(expected);
        try {
            for (std::size_t i = 0; i < n; ++i) {
                if (!s.next_element(c)) fail(msg::invalid_length(i, expected));
                read_into(s, out[i]);
            }
            s.seq_rest(c, n);
        } catch (Failure& f) {
            s.abandon(c, f);
            throw;
        }
        s.end(c);
    } else if constexpr (DescribedTransparent<X>) {
        read_into(s, out.*(json_transparent(type<X>).member), expecting);
    } else if constexpr (DescribedRecord<X>) {
        read_record(s, out);
    } else if constexpr (DescribedEnum<X>) {
        out = read_enum(s, enum_of<X>);
    } else if constexpr (DescribedVariants<X>) {
        read_variants(s, out);
    } else {
        static_assert(sizeof(X) == 0, "no JSON form for this type: describe it or give it a Codec");
    }
}

// ------------------------------------------------------------ records

template <class Rec>
struct has_flatten;
template <class T, class... F>
struct has_flatten<Record<T, F...>> : std::bool_constant<(is_flatten<F>::value || ...)> {};

template <class F>
constexpr bool field_named(const F& f, std::string_view key) {
    // The first byte before the rest: most names a key is held against
    // differ there, and a call to compare the rest costs more than the test.
    if constexpr (is_flatten<F>::value)
        return false;
    else
        return f.name.size() == key.size() && (key.empty() || f.name.front() == key.front()) && f.name == key;
}

template <class Rec, std::size_t... I>
int field_index(const Rec& d, std::string_view key, std::index_sequence<I...>) {
    int found = -1;
    if constexpr (sizeof...(I) > 0)
        (void)((field_named(std::get<I>(d.fields), key) ? (found = static_cast<int>(I), true) : false) || ...);
    else
        (void)d, (void)key;
    return found;
}

template <class F>
constexpr std::string_view name_of_field(const F& f) {
    if constexpr (is_flatten<F>::value)
        return {};
    else
        return f.name;
}
template <class Rec, std::size_t... I>
std::array<std::string_view, sizeof...(I)> field_names(const Rec& d, std::index_sequence<I...>) {
    return {name_of_field(std::get<I>(d.fields))...};
}

template <class F>
constexpr bool is_listed(const F& f) {
    if constexpr (is_flatten<F>::value)
        return true;
    else
        return f.listed;
}
// The names error texts give: the listed fields', in declaration order.
template <class Rec, std::size_t... I>
std::pair<std::array<std::string_view, sizeof...(I)>, std::size_t> listed_field_names(const Rec& d,
                                                                                      std::index_sequence<I...>) {
    std::array<std::string_view, sizeof...(I)> names{};
    std::size_t n = 0;
    ((is_listed(std::get<I>(d.fields)) ? void(names[n++] = name_of_field(std::get<I>(d.fields))) : void()), ...);
    return {names, n};
}
template <class Rec, std::size_t... I>
constexpr std::size_t listed_field_count(const Rec& d, std::index_sequence<I...>) {
    return (std::size_t{0} + ... + (is_listed(std::get<I>(d.fields)) ? 1 : 0));
}

template <class S, class T, class F>
void read_field(S& s, T& out, const F& f) {
    if constexpr (is_flatten<F>::value) {
        (void)s, (void)out, (void)f;
    } else {
        using C = typename F::codec_type;
        using M = typename F::member_type;
        if constexpr (std::is_void_v<C>) {
            read_into(s, out.*(f.member), f.expecting);
        } else {
            typename C::Wire w{};
            read_into(s, w, f.expecting);
            auto r = C::decode(std::move(w));
            if (!r) s.fail_now(std::move(r.error()));
            out.*(f.member) = static_cast<M>(std::move(*r));
        }
    }
}

template <class S, class T, class Rec, std::size_t... I>
void read_field_at(S& s, T& out, const Rec& d, int i, std::index_sequence<I...>) {
    if constexpr (sizeof...(I) > 0)
        (void)((i == static_cast<int>(I) ? (read_field(s, out, std::get<I>(d.fields)), true) : false) || ...);
    else
        (void)s, (void)out, (void)d, (void)i;
}

template <class Rec, std::size_t... I>
void check_missing(const Rec& d, std::uint64_t seen, std::index_sequence<I...>) {
    (void)d, (void)seen;
    [[maybe_unused]] const auto one = [&](const auto& f, std::size_t i) {
        if constexpr (!is_flatten<std::remove_cvref_t<decltype(f)>>::value)
            if (!f.may_be_absent && !((seen >> i) & 1)) fail(msg::missing_field(f.name));
    };
    (one(std::get<I>(d.fields), I), ...);
}

// Missing own fields and the flattened records, in declaration order.
template <bool UnitText, class T, class Rec, std::size_t... I>
void finish_flattened(T& out, const Rec& d, std::uint64_t seen, const Value& held, std::index_sequence<I...>) {
    const auto one = [&](const auto& f, std::size_t i) {
        using F = std::remove_cvref_t<decltype(f)>;
        if constexpr (is_flatten<F>::value) {
            using M = typename F::member_type;
            const auto& inner = record_of<M>;
            const auto names =
                field_names(inner, std::make_index_sequence<std::remove_cvref_t<decltype(inner)>::size>{});
            Value taken = Value::object();
            for (const auto& m : held.members())
                if (std::find(names.begin(), names.end(), m.key) != names.end()) taken.members().push_back(m);
            TreeSource<true, UnitText> src(taken);
            auto c = src.begin_map("");
            read_record_body(src, c, out.*(f.member), inner);
        } else if (!f.may_be_absent && !((seen >> i) & 1)) {
            fail(msg::missing_field(f.name));
        }
    };
    (one(std::get<I>(d.fields), I), ...);
}

template <class S, class T, class Rec, std::size_t... I>
void read_seq_fields(S& s, typename S::Cursor& c, T& out, const Rec& d, std::index_sequence<I...>) {
    (void)s, (void)c, (void)out, (void)d;
    [[maybe_unused]] const auto one = [&](const auto& f, std::size_t i) {
        if (!s.next_element(c)) {
            if (f.may_run_out) return;
            fail(msg::invalid_length(i, msg::struct_len(struct_expecting(d.name, d.is_variant),
                                                        listed_field_count(d, std::make_index_sequence<Rec::size>{}))));
        }
        read_field(s, out, f);
    };
    (one(std::get<I>(d.fields), I), ...);
}

// Reads the members of an object (or the elements of an array) into out;
// the caller opened the cursor. Used by records and by tagged variants.
template <class S, class T, class Rec>
void read_record_body(S& s, typename S::Cursor& c, T& out, const Rec& d) {
    using Seq = std::make_index_sequence<Rec::size>;
    if constexpr (has_flatten<Rec>::value) {
        std::uint64_t seen = 0;
        std::string_view key;
        Value held = Value::object();
        while (s.next_key(c, key)) {
            const int i = field_index(d, key, Seq{});
            if (i < 0) {
                auto& m = held.members().emplace_back(Member{std::string(key), Value()});
                s.value(c);
                s.hold(m.value);
                continue;
            }
            if ((seen >> i) & 1) fail(msg::duplicate_field(key));
            seen |= std::uint64_t{1} << i;
            s.value(c);
            read_field_at(s, out, d, i, Seq{});
        }
        finish_flattened<S::null_is_unit>(out, d, seen, held, Seq{});
    } else if (c.form == Form::map) {
        std::uint64_t seen = 0;
        std::string_view key;
        while (s.next_key(c, key)) {
            const int i = field_index(d, key, Seq{});
            if (i < 0) {
                if (!d.skip_unknown) {
                    const auto [names, n] = listed_field_names(d, Seq{});
                    fail(msg::unknown_field(key, names.data(), n));
                }
                s.value(c);
                s.skip();
                continue;
            }
            if ((seen >> i) & 1) fail(msg::duplicate_field(key));
            seen |= std::uint64_t{1} << i;
            s.value(c);
            read_field_at(s, out, d, i, Seq{});
        }
        check_missing(d, seen, Seq{});
    } else {
        read_seq_fields(s, c, out, d, Seq{});
        s.seq_rest(c, Rec::size);
    }
}

template <class S, class T, class Rec>
void read_described(S& s, T& out, const Rec& d) {
    const auto expecting = [&d] { return struct_expecting(d.name, d.is_variant); };
    auto c = has_flatten<Rec>::value ? s.begin_map(expecting) : s.begin_struct(expecting);
    try {
        read_record_body(s, c, out, d);
    } catch (Failure& f) {
        s.abandon(c, f);
        throw;
    }
    s.end(c);
    if (d.check) {
        auto r = d.check(out);
        if (!r) fail(std::move(r.error()));
    }
}

template <class S, class T>
void read_record(S& s, T& out) {
    read_described(s, out, record_of<T>);
}

// ------------------------------------------------------------ enumerations

template <class E, std::size_t N>
int enum_index(const Enumeration<E, N>& d, std::string_view name) noexcept {
    for (std::size_t i = 0; i < N; ++i)
        if (d.values[i].second == name) return static_cast<int>(i);
    return -1;
}
// The index of a known name; an unknown one fails where the name ended.
template <class S, class E, std::size_t N>
std::size_t known_index(S& s, const Enumeration<E, N>& d, std::string_view name) {
    const int i = enum_index(d, name);
    if (i >= 0) return static_cast<std::size_t>(i);
    std::array<std::string_view, N> names{};
    for (std::size_t k = 0; k < N; ++k) names[k] = d.values[k].second;
    s.fail_now(msg::unknown_variant(name, names.data(), N));
}

// The text form: "name" or {"name": null}; other values "expected value".
template <class E, std::size_t N>
E read_enum_text(TextSource& s, const Enumeration<E, N>& d) {
    TextReader& r = s.reader();
    const int c = r.peek_ws();
    if (c == '"') {
        r.eat();
        return d.values[known_index(s, d, r.parse_string(r.scratch))].first;
    }
    if (c != '{') r.fail_peek(c < 0 ? Syntax::eof_value : Syntax::expected_value);
    r.enter();
    r.eat();
    const std::size_t i = known_index(s, d, s.string_view("variant identifier"));
    TextSource::Cursor cur{Form::map, false};
    s.value(cur);
    s.unit();
    r.leave();
    const int e = r.peek_ws();
    if (e == '}') {
        r.eat();
    } else {
        r.fail_here(e < 0 ? Syntax::eof_object : Syntax::expected_value);
    }
    return d.values[i].first;
}

// The tree forms: "name", or an object of one member whose value is unit.
template <bool B, bool U, class E, std::size_t N>
E read_enum_tree(TreeSource<B, U>& s, const Enumeration<E, N>& d) {
    const Value& v = s.current();
    const Value* content = nullptr;
    std::string_view name;
    if (v.is_string()) {
        name = v.as_string();
    } else if (v.is_object()) {
        if (v.members().size() != 1) fail(msg::invalid_value("map", "map with a single key"));
        name = v.members()[0].key;
        content = &v.members()[0].value;
    } else {
        s.invalid_type("string or map");
    }
    const std::size_t i = known_index(s, d, name);
    if (content) {
        s.at(*content);
        s.unit();
        s.at(v);
    }
    return d.values[i].first;
}

template <class S, class E, std::size_t N>
E read_enum(S& s, const Enumeration<E, N>& d) {
    if constexpr (S::is_text)
        return read_enum_text(s, d);
    else
        return read_enum_tree(s, d);
}
}  // namespace korvale::json::detail
