#pragma once
// Tagged variants: a std::variant whose kinds are told apart by a member.
//
//   struct SetQrz { std::string call, key; };
//   constexpr auto json_record(json::type_t<SetQrz>) {
//       return json::struct_variant<SetQrz>("Request::SetQrz",
//           json::field("call", &SetQrz::call), json::field("key", &SetQrz::key));
//   }
//   struct Ping {};
//   using Request = std::variant<Ping, SetQrz>;
//   constexpr auto json_variants(json::type_t<Request>) {
//       return json::internally_tagged<Request>("Request", "command",
//           json::unit_kind<Ping>("ping"), json::kind<SetQrz>("set_qrz"));
//   }
//
// Internally tagged: {"command":"set_qrz","call":..,"key":..} or
// ["set_qrz", call, key]. The object is taken whole first (the tag may stand
// anywhere), then the kind's record is read from what was held, so errors
// met there carry no position (cmd_rows in variant_test.cpp). A unit kind
// ignores the other members.
//
// Adjacently tagged: {"kind":"put","qso":{..}} with the members in either
// order, or ["put", {..}]; a unit kind takes no content or null. The tag may
// also be given as {"put": null}.
//
// Kinds are matched to the variant's alternatives by position, so two kinds
// may carry the same type.
#include <tuple>
#include <variant>

#include "json/json.hpp"

namespace korvale::json {

template <class A, bool Unit>
struct Kind {
    using type = A;
    static constexpr bool unit = Unit;
    std::string_view name;
};
// A kind with content: a record (internally tagged) or any field type
// (adjacently tagged).
template <class A>
constexpr Kind<A, false> kind(std::string_view name) {
    return {name};
}
// A kind that carries nothing.
template <class A>
constexpr Kind<A, true> unit_kind(std::string_view name) {
    return {name};
}

template <class V, bool Adjacent, class... K>
struct Variants {
    static constexpr std::size_t size = sizeof...(K);
    static constexpr bool adjacent = Adjacent;
    static_assert(std::variant_size_v<V> == sizeof...(K), "one kind per alternative");

    std::string_view name;     // "internally tagged enum Name"
    std::string_view tag;      // the member that names the kind
    std::string_view content;  // adjacently tagged: the member of the content
    std::tuple<K...> kinds;
    bool skip_unknown = false;  // adjacently tagged: other keys skipped, not refused
    bool unit_value = false;    // held content describes null as "unit value"

    constexpr Variants skipping_unknown() const {
        Variants v = *this;
        v.skip_unknown = true;
        return v;
    }
    constexpr Variants null_as_unit_value() const {
        Variants v = *this;
        v.unit_value = true;
        return v;
    }
};

template <class V, class... K>
constexpr Variants<V, false, K...> internally_tagged(std::string_view name, std::string_view tag, K... kinds) {
    return {name, tag, {}, std::tuple<K...>(kinds...), false, false};
}
template <class V, class... K>
constexpr Variants<V, true, K...> adjacently_tagged(std::string_view name, std::string_view tag,
                                                    std::string_view content, K... kinds) {
    return {name, tag, content, std::tuple<K...>(kinds...), false, false};
}

// The name a variant value is written under.
template <class V>
std::string_view kind_name(const V& v);

namespace detail {

template <class T>
inline constexpr auto variants_of = json_variants(type<T>);

std::string camel_case(std::string_view snake);
std::string variant_index_text(std::size_t n);

template <class D, std::size_t... I>
std::array<std::string_view, sizeof...(I)> kind_names(const D& d, std::index_sequence<I...>) {
    return {std::get<I>(d.kinds).name...};
}
template <class D>
std::array<std::string_view, D::size> kind_names(const D& d) {
    return kind_names(d, std::make_index_sequence<D::size>{});
}
template <class D>
std::size_t kind_index(const D& d, std::string_view name) {
    const auto names = kind_names(d);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    fail(msg::unknown_variant(name, names.data(), names.size()));
}
template <class D>
bool kind_is_unit(const D& d, std::size_t i) {
    bool unit = false;
    std::size_t k = 0;
    std::apply([&](const auto&... kd) { ((unit = (k++ == i) ? std::remove_cvref_t<decltype(kd)>::unit : unit), ...); },
               d.kinds);
    return unit;
}

// The tag as a kind identifier: a string; held content also takes the index.
template <class S, class D>
std::size_t read_identifier(S& s, const D& d) {
    if constexpr (S::is_text) {
        TextReader& r = s.reader();
        const int c = r.peek_ws();
        if (c != '"') {
            if (c < 0) r.fail_peek(Syntax::eof_value);
            r.invalid_type("variant identifier");
        }
        r.eat();
        const auto name = r.parse_string(r.scratch);
        try {
            return kind_index(d, name);
        } catch (Failure& f) {
            r.fix(f);
            throw;
        }
    } else {
        const Value& v = s.current();
        if (v.is_string()) return kind_index(d, v.as_string());
        if (S::buffered && v.kind() == Value::Kind::unsigned_integer) {
            if (v.as_u64() >= D::size) fail(msg::invalid_value(describe(v, "null"), variant_index_text(D::size)));
            return static_cast<std::size_t>(v.as_u64());
        }
        s.invalid_type("variant identifier");
    }
}

// The tag member of the adjacent form may also be {"name": null}.
template <class S, class D>
std::size_t read_adjacent_tag(S& s, const D& d) {
    const auto names = kind_names(d);
    if constexpr (S::is_text) {
        if (s.reader().peek_ws() == '{') {
            Enumeration<std::size_t, D::size> e{};
            for (std::size_t i = 0; i < D::size; ++i) e.values[i] = {i, names[i]};
            return read_enum(s, e);
        }
    } else {
        if (s.current().is_object()) {
            Enumeration<std::size_t, D::size> e{};
            for (std::size_t i = 0; i < D::size; ++i) e.values[i] = {i, names[i]};
            return read_enum(s, e);
        }
    }
    return read_identifier(s, d);
}

// Runs f(kind, std::integral_constant<I>) for kind i.
template <class D, class F, std::size_t... I>
void with_kind(const D& d, std::size_t i, F&& f, std::index_sequence<I...>) {
    (void)((i == I ? (f(std::get<I>(d.kinds), std::integral_constant<std::size_t, I>{}), true) : false) || ...);
}

// Reads kind i of an internally tagged variant from held content.
// Held content describes null as "unit value" where the whole read does
// (unit_text) or the variant asks for it.
template <class V, class D>
void read_internal_content(V& out, const D& d, std::size_t i, const Value& content, bool unit_text) {
    with_kind(
        d, i,
        [&](const auto& k, auto idx) {
            auto& alt = out.template emplace<decltype(idx)::value>();
            if constexpr (std::remove_cvref_t<decltype(k)>::unit) {
                (void)alt;
                if (content.is_array() && !content.items().empty())
                    fail(msg::invalid_length(content.items().size(), msg::seq_len(0)));
            } else if (unit_text || d.unit_value) {
                BufferedSource src(content);
                read_record(src, alt);
            } else {
                TreeSource<true, false> src(content);
                read_record(src, alt);
            }
        },
        std::make_index_sequence<D::size>{});
}

template <class S, class V, class D>
void read_internal(S& s, V& out, const D& d) {
    std::optional<std::size_t> which;
    Value content;
    const std::string expecting = internally_tagged_text(d.name);
    if constexpr (S::is_text) {
        TextReader& r = s.reader();
        const int c = r.peek_ws();
        if (c != '{' && c != '[') {
            if (c < 0) r.fail_peek(Syntax::eof_value);
            r.invalid_type(expecting);
        }
        auto cur = s.begin_struct(expecting);
        try {
            if (cur.form == Form::map) {
                content = Value::object();
                std::string_view key;
                while (s.next_key(cur, key)) {
                    if (key == d.tag) {
                        if (which) fail(msg::duplicate_field(d.tag));
                        s.value(cur);
                        which = read_identifier(s, d);
                        continue;
                    }
                    auto& m = content.members().emplace_back(Member{std::string(key), Value()});
                    s.value(cur);
                    r.parse_value(m.value, false);
                }
            } else {
                content = Value::array();
                if (!s.next_element(cur)) fail(msg::missing_field(d.tag));
                which = read_identifier(s, d);
                while (s.next_element(cur)) r.parse_value(content.items().emplace_back(), false);
            }
            if (!which) fail(msg::missing_field(d.tag));
        } catch (Failure& f) {
            s.abandon(cur, f);
            throw;
        }
        s.end(cur);
        read_internal_content(out, d, *which, content, S::null_is_unit);
    } else {
        const Value& v = s.current();
        if (v.is_object()) {
            content = Value::object();
            for (const auto& m : v.members()) {
                if (m.key == d.tag) {
                    if (which) fail(msg::duplicate_field(d.tag));
                    s.at(m.value);
                    which = read_identifier(s, d);
                    continue;
                }
                content.members().push_back(m);
            }
            s.at(v);
            if (!which) fail(msg::missing_field(d.tag));
        } else if (v.is_array()) {
            if (v.items().empty()) fail(msg::missing_field(d.tag));
            s.at(v.items()[0]);
            which = read_identifier(s, d);
            s.at(v);
            content = Value::array(std::vector<Value>(v.items().begin() + 1, v.items().end()));
        } else {
            s.invalid_type(expecting);
        }
        read_internal_content(out, d, *which, content, S::null_is_unit);
    }
}

// Content of kind i of an adjacently tagged variant, from the source.
template <class S, class V, class D>
void read_adjacent_content(S& s, V& out, const D& d, std::size_t i) {
    with_kind(
        d, i,
        [&](const auto& k, auto idx) {
            auto& alt = out.template emplace<decltype(idx)::value>();
            if constexpr (!std::remove_cvref_t<decltype(k)>::unit) {
                read_into(s, alt);
                return;
            }
            (void)alt;
            if (s.null()) return;
            const std::string expecting = "unit variant " + std::string(d.name) + "::" + camel_case(k.name);
            if constexpr (S::is_text) {
                TextReader& r = s.reader();
                const int c = r.peek_ws();
                if (c == '{' || c == '[') {
                    // A container is opened and its close looked for before it is
                    // refused: the error stands after "{}", else just inside the
                    // bracket (change_rows in variant_test.cpp).
                    auto cur = s.begin_struct(expecting);
                    Failure f{msg::invalid_type(c == '{' ? "map" : "sequence", expecting), std::nullopt};
                    s.abandon(cur, f);
                    throw f;
                }
            }
            s.invalid_type(expecting);
        },
        std::make_index_sequence<D::size>{});
}

template <class S, class V, class D>
void read_adjacent(S& s, V& out, const D& d) {
    const auto expecting = [&d] { return "adjacently tagged enum " + std::string(d.name); };
    auto cur = s.begin_struct(expecting);
    try {
        if (cur.form == Form::seq) {
            if (!s.next_element(cur)) fail(msg::invalid_length(0, expecting()));
            const std::size_t i = read_identifier(s, d);
            if (!s.next_element(cur)) fail(msg::invalid_length(1, expecting()));
            read_adjacent_content(s, out, d, i);
            s.seq_rest(cur, 2);
        } else {
            const std::array<std::string_view, 2> keys{d.tag, d.content};
            // 0: the tag, 1: the content, -1: the end of the object.
            const auto next = [&]() -> int {
                std::string_view key;
                while (s.next_key(cur, key)) {
                    if (key == d.tag) return 0;
                    if (key == d.content) return 1;
                    if (!d.skip_unknown) fail(msg::unknown_field(key, keys.data(), keys.size()));
                    s.value(cur);
                    s.skip();
                }
                return -1;
            };
            const auto rest = [&]() {
                const int k = next();
                if (k >= 0) fail(msg::duplicate_field(keys[static_cast<std::size_t>(k)]));
            };
            const int first = next();
            if (first < 0) fail(msg::missing_field(d.tag));
            if (first == 0) {
                s.value(cur);
                const std::size_t i = read_adjacent_tag(s, d);
                const int second = next();
                if (second == 0) fail(msg::duplicate_field(d.tag));
                if (second < 0) {
                    if (!kind_is_unit(d, i)) fail(msg::missing_field(d.content));
                    with_kind(
                        d, i, [&](const auto&, auto idx) { out.template emplace<decltype(idx)::value>(); },
                        std::make_index_sequence<D::size>{});
                } else {
                    s.value(cur);
                    read_adjacent_content(s, out, d, i);
                    rest();
                }
            } else {
                Value held;
                s.value(cur);
                if constexpr (S::is_text)
                    s.reader().parse_value(held, false);
                else
                    held = s.current();
                const int second = next();
                if (second == 1) fail(msg::duplicate_field(d.content));
                if (second < 0) fail(msg::missing_field(d.tag));
                s.value(cur);
                const std::size_t i = read_adjacent_tag(s, d);
                if (S::null_is_unit || d.unit_value) {
                    BufferedSource src(held);
                    read_adjacent_content(src, out, d, i);
                } else {
                    TreeSource<true, false> src(held);
                    read_adjacent_content(src, out, d, i);
                }
                rest();
            }
        }
    } catch (Failure& f) {
        s.abandon(cur, f);
        throw;
    }
    s.end(cur);
}

template <class S, class T>
void read_variants(S& s, T& out) {
    const auto& d = variants_of<T>;
    if constexpr (std::remove_cvref_t<decltype(d)>::adjacent)
        read_adjacent(s, out, d);
    else
        read_internal(s, out, d);
}

template <class T>
inline constexpr auto tag_token = key_token<variants_of<T>.tag.size()>(variants_of<T>.tag);
template <class T>
inline constexpr auto content_token = key_token<variants_of<T>.content.size()>(variants_of<T>.content);

// Whether the adjacent form's two members come in the emitter's order, so
// that it need not reorder them.
template <class E, class T>
constexpr bool adjacent_in_order() {
    constexpr auto& d = variants_of<T>;
    if constexpr (emitter_key_order<E> == 0 || !std::remove_cvref_t<decltype(d)>::adjacent)
        return false;
    else
        return plain_key(d.tag) && plain_key(d.content) && key_before(d.tag, d.content, emitter_key_order<E> == 1);
}

template <class E, class T>
void write_variants(E& e, const T& v) {
    const auto& d = variants_of<T>;
    with_kind(
        d, v.index(),
        [&](const auto& k, auto idx) {
            const auto& alt = std::get<decltype(idx)::value>(v);
            if constexpr (adjacent_in_order<E, T>()) {
                e.begin_object_in_order();
                e.key_token(tag_token<T>);
            } else {
                e.begin_object();
                e.key(d.tag);
            }
            e.string(k.name);
            if constexpr (!std::remove_cvref_t<decltype(k)>::unit) {
                using A = typename std::remove_cvref_t<decltype(k)>::type;
                if constexpr (adjacent_in_order<E, T>()) {
                    e.key_token(content_token<T>);
                    write_from(e, alt);
                } else if constexpr (std::remove_cvref_t<decltype(d)>::adjacent) {
                    e.key(d.content);
                    write_from(e, alt);
                } else {
                    write_members(e, alt, record_of<A>);
                }
            }
            e.end_object();
        },
        std::make_index_sequence<std::remove_cvref_t<decltype(d)>::size>{});
}

}  // namespace detail

template <class V>
std::string_view kind_name(const V& v) {
    const auto names = detail::kind_names(detail::variants_of<V>);
    return names[v.index()];
}

}  // namespace korvale::json
