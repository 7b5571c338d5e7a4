#pragma once
// TypeScript declarations of the JSON forms the kit writes, walked from the
// records' field tables at compile time, so that the front end's build fails
// when a field is renamed or retyped.
//
//   ts_types::Declarations d;
//   d.add<model::QsoView>();  // QsoView and every named type it refers to
//   std::string text = d.text();
//
// Named declarations: a record is an interface under its record name; an
// enumeration a union of its value names, under the C++ type's own name; a
// tagged variant a union of its kinds as the kit writes them, under the
// variant's name. Everything else is written in place: strings, paths and
// UUIDs are string, integers and floats number, json::Value unknown, std::optional
// `T | null`, vectors `T[]`, maps keyed by text or UUID `Record<string, T>`,
// pairs and tuples `[A, B]`, a json::Written<T> T's type, a transparent
// wrapper its member's type, a type with a Codec (or a field with its own
// codec) the type its encode gives, and
// a flattened record its fields. Readers accept more than writers give (absent
// defaulted fields, positional arrays, null for a unit kind); the page reads
// replies, so these are the written forms: a member is optional (`?`) only
// where the writer may leave it out. Requests are the other way round: the
// page writes them and the reader takes them, so add_forms and form_of give
// the read forms, where a member is optional when the reader may go without
// it, a codec gives its wire type and arrays are read-only (the page may send
// what it holds read-only). A record or variant met there is
// declared again under its name with "Form" appended. spell names a type
// whose form no table describes. desktop/tests/ts_types_test.cpp pins the
// texts.
#include <cstddef>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/ids.hpp"
#include "json/json.hpp"

namespace korvale::ts_types {

namespace detail {

// "korvale::model::Side" as the compiler names T.
template <class T>
constexpr std::string_view qualified_name() {
    constexpr std::string_view f = __PRETTY_FUNCTION__;
    constexpr std::string_view mark = "T = ";
    constexpr std::size_t from = f.find(mark) + mark.size();
    constexpr std::size_t to = f.find_first_of(";]", from);
    return f.substr(from, to - from);
}
// The last component of the qualified name: "Side".
template <class T>
constexpr std::string_view own_name() {
    constexpr std::string_view q = qualified_name<T>();
    constexpr std::size_t colon = q.rfind("::");
    return colon == std::string_view::npos ? q : q.substr(colon + 2);
}

// One address per type: tells two types of the same name apart.
template <class T>
inline constexpr char identity = 0;
template <class T>
inline constexpr char read_identity = 0;

template <class F>
struct is_field : std::false_type {};
template <class T, class M, class C>
struct is_field<json::Field<T, M, C>> : std::true_type {};

}  // namespace detail

// Member keys and type names: written bare when they are identifiers.
bool is_identifier(std::string_view s) noexcept;
std::string literal(std::string_view s);  // 'text', escaped
std::string key(std::string_view s);      // bare or quoted

class Declarations {
public:
    // Declares T (when it has a name of its own) and what it refers to.
    template <class T>
    void add() {
        (void)type_of<T>();
    }
    // A union of string literals under a name of its own.
    void add_literals(std::string_view name, std::span<const std::string_view> values);
    // An interface of the given members (key, TypeScript type).
    void add_interface(std::string_view name, const std::vector<std::pair<std::string, std::string>>& members);
    // An interface with one member per kind of the internally tagged
    // variant V, under the kind's name: the kind's members as the reader
    // takes them, without the tag ({} for a unit kind).
    template <class V>
    void add_forms(std::string_view name);
    // Declares X under name: for types of different modules that have the
    // same name.
    template <class X>
    void rename(std::string_view name) {
        renamed_.emplace(&detail::identity<X>, std::string(name));
    }
    // The TypeScript type of X as the reader takes it.
    template <class X>
    std::string form_of() {
        const ReadSide read(side_);
        return type_of<X>();
    }
    // `type name = body`, written by hand.
    void add_type(std::string_view name, std::string_view body) { declare_type(name, body.data(), body); }
    // Declares X as `type name = body` and writes X as name from now on.
    template <class X>
    void spell(std::string_view name, std::string_view body) {
        if (declare_type(name, &detail::identity<X>, body)) spelled_.emplace(&detail::identity<X>, std::string(name));
    }

    // The TypeScript type of T as written; declares the named types it meets.
    template <class X>
    std::string type_of();

    // Every declaration, in the order first met.
    std::string text() const;

private:
    struct Declaration {
        std::string name;
        std::string body;  // "interface X {...}" or "type X = ..."
    };
    // Reserves the name for the type behind owner; false when it is taken
    // by that type already. A name taken by another type is refused.
    bool reserve(std::string_view name, const void* owner, std::size_t& slot);
    bool declare_type(std::string_view name, const void* owner, std::string_view body);
    static std::string union_of(const std::vector<std::string>& forms);

    template <class X>
    std::string element_of();
    // Whose side decides that a member may be absent.
    enum class Side : bool { written, read };
    struct ReadSide {
        explicit ReadSide(Side& side) : side(side), was(side) { side = Side::read; }
        ~ReadSide() { side = was; }
        ReadSide(const ReadSide&) = delete;
        ReadSide& operator=(const ReadSide&) = delete;
        Side& side;
        const Side was;
    };
    template <class T, class Rec>
    void members_of(const Rec& record, std::vector<std::string>& out);
    template <class T, class F>
    void member(const F& f, std::vector<std::string>& out);
    template <class X>
    const void* owner() const {
        return side_ == Side::read ? &detail::read_identity<X> : &detail::identity<X>;
    }
    template <class X>
    std::string named(std::string_view name) const {
        const auto it = renamed_.find(&detail::identity<X>);
        return (it == renamed_.end() ? std::string(name) : it->second) + (side_ == Side::read ? "Form" : "");
    }
    template <class X>
    std::string codec_type();
    template <class X>
    std::string record_type();
    template <class X>
    std::string enum_type();
    template <class X>
    std::string variants_type();

    std::vector<Declaration> declarations_;
    std::map<std::string, const void*, std::less<>> owners_;
    std::map<const void*, std::string> spelled_;
    std::map<const void*, std::string> renamed_;
    Side side_ = Side::written;
};

template <class X>
std::string Declarations::type_of() {
    namespace jd = json::detail;
    if (const auto it = spelled_.find(&detail::identity<X>); it != spelled_.end()) return it->second;
    // The same order of kinds as the kit's writer.
    if constexpr (json::is_written_v<X>) {
        return type_of<typename X::type>();
    } else if constexpr (jd::HasCodec<X>) {
        return codec_type<X>();
    } else if constexpr (std::is_same_v<X, std::string> || std::is_same_v<X, std::string_view> ||
                         std::is_same_v<X, std::filesystem::path>) {
        return "string";
    } else if constexpr (std::is_same_v<X, bool>) {
        return "boolean";
    } else if constexpr (std::is_integral_v<X> || std::is_floating_point_v<X>) {
        return "number";
    } else if constexpr (std::is_same_v<X, Uuid>) {
        return "string";
    } else if constexpr (std::is_same_v<X, json::Value>) {
        return "unknown";
    } else if constexpr (jd::is_optional<X>::value) {
        return type_of<typename X::value_type>() + " | null";
    } else if constexpr (jd::is_vector<X>::value) {
        return (side_ == Side::read ? "readonly " : "") + element_of<typename X::value_type>() + "[]";
    } else if constexpr (jd::is_string_map<X>::value) {
        return "Record<string, " + type_of<typename X::mapped_type>() + ">";
    } else if constexpr (jd::is_tuple<X>::value) {
        std::string out = "[";
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((out += (I == 0 ? "" : ", ") + type_of<std::tuple_element_t<I, X>>()), ...);
        }
        (std::make_index_sequence<std::tuple_size_v<X>>{});
        return out + "]";
    } else if constexpr (jd::is_std_array<X>::value) {
        std::string out = "[";
        for (std::size_t i = 0; i < std::tuple_size_v<X>; ++i)
            out += (i == 0 ? "" : ", ") + type_of<typename X::value_type>();
        return out + "]";
    } else if constexpr (jd::DescribedTransparent<X>) {
        using M = std::remove_cvref_t<decltype(std::declval<const X&>().*(json_transparent(json::type<X>).member))>;
        return type_of<M>();
    } else if constexpr (jd::DescribedRecord<X>) {
        return record_type<X>();
    } else if constexpr (jd::DescribedEnum<X>) {
        return enum_type<X>();
    } else if constexpr (jd::DescribedVariants<X>) {
        return variants_type<X>();
    } else {
        static_assert(sizeof(X) == 0, "no JSON form for this type: describe it or give it a Codec");
    }
}

template <class X>
std::string Declarations::codec_type() {
    using C = json::Codec<X>;
    if constexpr (requires { C::encode(std::declval<const X&>()); }) {
        if (side_ == Side::written)
            return type_of<std::remove_cvref_t<decltype(C::encode(std::declval<const X&>()))>>();
    }
    return type_of<typename C::Wire>();
}

// An array's element: a union or a read-only array needs parentheses there.
template <class X>
std::string Declarations::element_of() {
    std::string t = type_of<X>();
    const bool wrap = json::detail::is_optional<X>::value || (side_ == Side::read && json::detail::is_vector<X>::value);
    return wrap ? "(" + t + ")" : t;
}

template <class T, class F>
void Declarations::member(const F& f, std::vector<std::string>& out) {
    if constexpr (detail::is_field<F>::value) {
        using M = typename F::member_type;
        using C = typename F::codec_type;
        std::string t;
        if constexpr (std::is_void_v<C>) {
            t = type_of<M>();
        } else {
            if constexpr (requires { C::encode(std::declval<const M&>()); })
                if (side_ == Side::written)
                    t = type_of<std::remove_cvref_t<decltype(C::encode(std::declval<const M&>()))>>();
            if (t.empty()) t = type_of<typename C::Wire>();
        }
        const bool may_be_absent = side_ == Side::read ? f.may_be_absent : f.omit != nullptr;
        out.push_back(key(f.name) + (may_be_absent ? "?: " : ": ") + t);
    } else {
        using M = typename F::member_type;
        members_of<M>(json::detail::record_of<M>, out);
    }
}

template <class T, class Rec>
void Declarations::members_of(const Rec& record, std::vector<std::string>& out) {
    std::apply([&](const auto&... f) { (member<T>(f, out), ...); }, record.fields);
}

template <class V>
void Declarations::add_forms(std::string_view name) {
    const auto& d = json::detail::variants_of<V>;
    using D = std::remove_cvref_t<decltype(d)>;
    static_assert(!D::adjacent, "forms are the kinds of an internally tagged variant");
    std::size_t slot = 0;
    if (!reserve(name, &detail::read_identity<V>, slot)) return;
    std::vector<std::string> forms;
    const ReadSide read(side_);
    std::apply(
        [&](const auto&... k) {
            const auto one = [&](const auto& kind) {
                using K = std::remove_cvref_t<decltype(kind)>;
                std::vector<std::string> members;
                if constexpr (!K::unit)
                    members_of<typename K::type>(json::detail::record_of<typename K::type>, members);
                std::string form = "{";
                for (std::size_t i = 0; i < members.size(); ++i) form += (i ? "; " : " ") + members[i];
                forms.push_back(key(kind.name) + ": " + form + (members.empty() ? "}" : " }") + ";");
            };
            (one(k), ...);
        },
        d.kinds);
    std::string body = "interface " + std::string(name) + " {";
    for (const auto& f : forms) body += "\n  " + f;
    body += forms.empty() ? "}" : "\n}";
    declarations_[slot].body = std::move(body);
}

template <class X>
std::string Declarations::record_type() {
    const auto& record = json::detail::record_of<X>;
    const std::string name = named<X>(record.name);
    std::size_t slot = 0;
    if (!reserve(name, owner<X>(), slot)) return name;
    std::vector<std::string> members;
    members_of<X>(record, members);
    std::string body = "interface " + name + " {";
    for (const auto& m : members) body += "\n  " + m + ";";
    body += members.empty() ? "}" : "\n}";
    declarations_[slot].body = std::move(body);
    return name;
}

template <class X>
std::string Declarations::enum_type() {
    const auto renamed = renamed_.find(&detail::identity<X>);
    const std::string name = renamed == renamed_.end() ? std::string(detail::own_name<X>()) : renamed->second;
    std::size_t slot = 0;
    if (!reserve(name, &detail::identity<X>, slot)) return name;
    std::vector<std::string> literals;
    for (const auto& [value, text] : json::detail::enum_of<X>.values) literals.push_back(literal(text));
    declarations_[slot].body = "type " + name + " =" + union_of(literals);
    return name;
}

template <class X>
std::string Declarations::variants_type() {
    const auto& d = json::detail::variants_of<X>;
    using D = std::remove_cvref_t<decltype(d)>;
    const std::string name = named<X>(d.name);
    std::size_t slot = 0;
    if (!reserve(name, owner<X>(), slot)) return name;
    std::vector<std::string> forms;
    std::apply(
        [&](const auto&... k) {
            const auto one = [&](const auto& kind) {
                using K = std::remove_cvref_t<decltype(kind)>;
                using A = typename K::type;
                std::vector<std::string> members{key(d.tag) + ": " + literal(kind.name)};
                if constexpr (K::unit) {
                } else if constexpr (D::adjacent) {
                    members.push_back(key(d.content) + ": " + type_of<A>());
                } else {
                    members_of<A>(json::detail::record_of<A>, members);
                }
                std::string form = "{ ";
                for (std::size_t i = 0; i < members.size(); ++i) form += (i ? "; " : "") + members[i];
                forms.push_back(form + " }");
            };
            (one(k), ...);
        },
        d.kinds);
    declarations_[slot].body = "type " + name + " =" + union_of(forms);
    return name;
}

}  // namespace korvale::ts_types
