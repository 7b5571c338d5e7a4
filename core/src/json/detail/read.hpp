#pragma once
// Template machinery behind json/json.hpp: the field-kind readers and
// writers, the sources they read from, and the entry points. Not included
// directly.
#include <algorithm>
#include <concepts>

namespace korvale::json {

enum class Form : std::uint8_t { map, seq };

namespace detail {

[[noreturn]] void throw_error(Failure&& f);
std::string struct_expecting(std::string_view name, bool is_variant);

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

    Cursor begin_struct(std::string_view expected) {
        const int c = r_.peek_ws();
        if (c == '{' || c == '[') {
            r_.enter();
            r_.eat();
            return {c == '{' ? Form::map : Form::seq};
        }
        if (c < 0) r_.fail_peek(Syntax::eof_value);
        r_.invalid_type(expected);
    }
    Cursor begin_seq(std::string_view expected) { return begin(expected, '[', Form::seq); }
    Cursor begin_map(std::string_view expected) { return begin(expected, '{', Form::map); }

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
    Cursor begin(std::string_view expected, char open, Form form) {
        const int c = r_.peek_ws();
        if (c == open) {
            r_.enter();
            r_.eat();
            return {form};
        }
        if (c < 0) r_.fail_peek(Syntax::eof_value);
        r_.invalid_type(expected);
    }
    int step(Cursor& cur, char close);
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

    Cursor begin_struct(std::string_view expected) {
        if (cur_->is_object()) return {Form::map, cur_};
        if (cur_->is_array()) return {Form::seq, cur_};
        invalid_type(expected);
    }
    Cursor begin_seq(std::string_view expected) {
        if (!cur_->is_array()) invalid_type(expected);
        return {Form::seq, cur_};
    }
    Cursor begin_map(std::string_view expected) {
        if (!cur_->is_object()) invalid_type(expected);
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

// ------------------------------------------------------------ field kinds

template <class T>
concept DescribedRecord = requires { json_record(type<T>); };
template <class T>
concept DescribedEnum = requires { json_enum(type<T>); };
template <class T>
concept HasCodec = requires { typename Codec<T>::Wire; };
template <class T>
concept DescribedVariants = requires { json_variants(type<T>); };
template <class T>
concept DescribedTransparent = requires { json_transparent(type<T>); };

template <class T>
inline constexpr auto record_of = json_record(type<T>);
template <class T>
inline constexpr auto enum_of = json_enum(type<T>);

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
// Maps keyed by text, or by UUIDs written as text.
template <class T>
struct is_string_map : std::false_type {};
template <class T, class C, class A>
struct is_string_map<std::map<std::string, T, C, A>> : std::true_type {};
template <class T, class C, class A>
struct is_string_map<std::map<Uuid, T, C, A>> : std::true_type {};
template <class T>
struct is_tuple : std::false_type {};
template <class... T>
struct is_tuple<std::tuple<T...>> : std::true_type {};
template <class A, class B>
struct is_tuple<std::pair<A, B>> : std::true_type {};
std::string tuple_text(std::size_t n);
// The double whose shortest digits are the float's, so 0.1f writes as 0.1.
double widen_shortest(float f) noexcept;

template <class I>
constexpr std::string_view int_name() {
    if constexpr (std::is_unsigned_v<I>) {
        if constexpr (sizeof(I) == 1) return "u8";
        else if constexpr (sizeof(I) == 2) return "u16";
        else if constexpr (sizeof(I) == 4) return "u32";
        else return "u64";
    } else {
        if constexpr (sizeof(I) == 1) return "i8";
        else if constexpr (sizeof(I) == 2) return "i16";
        else if constexpr (sizeof(I) == 4) return "i32";
        else return "i64";
    }
}

std::string describe_integer(std::uint64_t u);
std::string describe_integer(std::int64_t i);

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

std::string uuid_failed(std::string_view reason);
std::string internally_tagged_text(std::string_view name);

template <class S, class X>
void read_into(S& s, X& out, std::string_view expecting = {}) {
    if constexpr (HasCodec<X>) {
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
        out = static_cast<X>(n.kind == Number::Kind::floating ? n.d
                             : n.kind == Number::Kind::unsigned_integer ? static_cast<double>(n.u)
                                                                        : static_cast<double>(n.i));
    } else if constexpr (std::is_same_v<X, Uuid>) {
        const auto text = s.string_view("a formatted UUID string");
        auto r = parse_uuid(text);
        if (!r) s.fail_now(uuid_failed(r.error()));
        out = *r;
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
    } else if constexpr (is_string_map<X>::value) {
        out.clear();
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
                    k = std::string(key);
                }
                s.value(c);
                // A later key replaces the earlier, also one naming the same
                // UUID in another text form.
                read_into(s, out[std::move(k)], expecting);
            }
        } catch (Failure& f) {
            s.abandon(c, f);
            throw;
        }
        s.end(c);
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

template <class F>
struct is_flatten : std::false_type {};
template <class T, class M>
struct is_flatten<Flatten<T, M>> : std::true_type {};
template <class Rec>
struct has_flatten;
template <class T, class... F>
struct has_flatten<Record<T, F...>> : std::bool_constant<(is_flatten<F>::value || ...)> {};

template <class F>
constexpr bool field_named(const F& f, std::string_view key) {
    if constexpr (is_flatten<F>::value)
        return false;
    else
        return f.name == key;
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
            const auto names = field_names(inner, std::make_index_sequence<std::remove_cvref_t<decltype(inner)>::size>{});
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
            fail(msg::invalid_length(i, msg::struct_len(struct_expecting(d.name, d.is_variant), Rec::size)));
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
                    const auto names = field_names(d, Seq{});
                    fail(msg::unknown_field(key, names.data(), names.size()));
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
    auto c = has_flatten<Rec>::value ? s.begin_map(struct_expecting(d.name, d.is_variant))
                                     : s.begin_struct(struct_expecting(d.name, d.is_variant));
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

// ------------------------------------------------------------ writing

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
        e.string(v.to_string());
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

}  // namespace detail

// ------------------------------------------------------------ entry points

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
std::string to_canonical(const T& v) {
    return write_canonical(to_tree(v));
}

template <class T>
std::string digest_of(const T& v) {
    return digest(to_tree(v));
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
