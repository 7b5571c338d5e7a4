#pragma once
// Small records with every field kind, shared by the JSON tests.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.hpp"

namespace korvale::json::shapes {

enum class Side { local, remote };
constexpr auto json_enum(type_t<Side>) { return enumeration<Side>({{Side::local, "local"}, {Side::remote, "remote"}}); }

struct Inner {
    std::uint32_t a = 0;
    std::string b;
    friend bool operator==(const Inner&, const Inner&) = default;
};
constexpr auto json_record(type_t<Inner>) {
    return record<Inner>("Inner", field("a", &Inner::a), field("b", &Inner::b));
}

struct Port {
    std::uint16_t port = 0;
    Uuid id;
};
constexpr auto json_record(type_t<Port>) {
    return record<Port>("Port", field("port", &Port::port), field("id", &Port::id));
}

struct One {
    std::uint32_t a = 0;
};
constexpr auto json_record(type_t<One>) { return record<One>("One", field("a", &One::a)); }

struct Empty {};
constexpr auto json_record(type_t<Empty>) { return record<Empty>("Empty"); }

// Required, defaulted, optional, optional-and-defaulted.
struct Three {
    std::uint32_t a = 0;
    std::string b = "dflt";
    std::optional<std::uint32_t> c;
    std::optional<std::uint32_t> d;
};
constexpr auto json_record(type_t<Three>) {
    return record<Three>("Three", field("a", &Three::a), defaulted("b", &Three::b), optional("c", &Three::c),
                         defaulted("d", &Three::d));
}

// Skips unknown keys.
struct Open {
    std::uint32_t a = 0;
    std::optional<std::string> b;
    std::string c;
};
constexpr auto json_record(type_t<Open>) {
    return record<Open>("Open", field("a", &Open::a), defaulted("b", &Open::b), defaulted("c", &Open::c))
        .skipping_unknown();
}

struct All {
    std::string s;
    bool b = false;
    std::uint8_t n8 = 0;
    std::uint16_t n16 = 0;
    std::uint32_t n32 = 0;
    std::uint64_t n64 = 0;
    std::int64_t i = 0;
    double f = 0;
    std::optional<std::string> opt;
    std::vector<std::string> def;
    std::map<std::string, std::uint32_t> map;
    Inner inner;
    Side side = Side::local;
    Uuid id;
    std::vector<Inner> list;
};
constexpr auto json_record(type_t<All>) {
    return record<All>("All", field("s", &All::s), field("b", &All::b), field("n8", &All::n8), field("n16", &All::n16),
                       field("n32", &All::n32), field("n64", &All::n64), field("i", &All::i), field("f", &All::f),
                       optional("opt", &All::opt), defaulted("def", &All::def), field("map", &All::map),
                       field("inner", &All::inner), field("side", &All::side), field("id", &All::id),
                       field("list", &All::list));
}

struct Sides {
    Side s = Side::local;
    std::vector<Side> l;
};
constexpr auto json_record(type_t<Sides>) {
    return record<Sides>("Sides", field("s", &Sides::s), field("l", &Sides::l));
}

struct Nums {
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
    std::optional<std::uint8_t> u8_;
    std::optional<std::int16_t> i16_;
    std::optional<std::uint32_t> u32_;
};
constexpr auto json_record(type_t<Nums>) {
    return record<Nums>("Nums", field("u", &Nums::u), field("i", &Nums::i), field("f", &Nums::f),
                        optional("u8_", &Nums::u8_), optional("i16_", &Nums::i16_), optional("u32_", &Nums::u32_))
        .skipping_unknown();
}

// Nests records inside themselves, for the depth budget.
struct Deep {
    std::optional<std::vector<Deep>> d;
    std::optional<Value> v;
};
constexpr auto json_record(type_t<Deep>) {
    return record<Deep>("Deep", optional("d", &Deep::d), optional("v", &Deep::v));
}

// An internally tagged request-like variant: a unit kind, two struct
// variants and a kind whose content is a plain record.
struct Ping {};
struct Set {
    std::uint32_t a = 0;
    std::string b;
};
constexpr auto json_record(type_t<Set>) {
    return struct_variant<Set>("Cmd::Set", field("a", &Set::a), field("b", &Set::b));
}
struct ApplyNotes {
    std::uint32_t x = 0;
    std::optional<std::uint32_t> y;
};
constexpr auto json_record(type_t<ApplyNotes>) {
    return struct_variant<ApplyNotes>("Cmd::ApplyNotes", field("x", &ApplyNotes::x), optional("y", &ApplyNotes::y));
}
using Cmd = std::variant<Ping, Set, Inner, ApplyNotes>;
constexpr auto json_variants(type_t<Cmd>) {
    return internally_tagged<Cmd>("Cmd", "command", unit_kind<Ping>("ping"), kind<Set>("set"), kind<Inner>("wrap"),
                                  kind<ApplyNotes>("apply_notes"));
}

// An adjacently tagged change-like variant; two unit kinds share a type.
struct Delete {};
using Change = std::variant<Inner, Delete, Delete>;
constexpr auto json_variants(type_t<Change>) {
    return adjacently_tagged<Change>("Change", "kind", "qso", kind<Inner>("put"), unit_kind<Delete>("delete"),
                                     unit_kind<Delete>("purge"))
        .skipping_unknown();
}

}  // namespace korvale::json::shapes
