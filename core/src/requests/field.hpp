/*
 * Pairs one struct per field-mode kind with the table of its JSON members and gathers the structs
 * into the variant FieldRequest. field_request_from_invoke finds the argument; json_variants
 * supplies the tag table, which picks the struct whose facts.name equals `command` and reads its
 * members through its json_record. A new kind needs a struct with facts, a place in
 * AreaList<Area::field> and, if it has members, a json_record declared above json_variants. None
 * of the facts here name a FieldDevice or a Heap, so each kind has refused and small.
 */
#pragma once
// The field-mode request: the kinds that the command field_request
// carries, tagged by `command` like the desktop request and read by the same
// rules, except that every field is required (no defaults; null never stands
// for a value). Texts: core/tests/requests/field_request_test.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "model/field.hpp"
#include "requests/kind_facts.hpp"

namespace korvale::requests::field {

// Needs no json_record: static facts leave the type empty, so kind_variants makes it a unit kind.
// It stands first in the list, so a default-built FieldRequest holds a State.
struct State {
    static constexpr KindFacts facts{"state", Area::field, Changes::nothing};
    bool operator==(const State&) const = default;
};
// A request whose `command` is "start" is matched by facts.name, has its `profile` read through
// the table of Start, and ends as alternative 1 of FieldRequest.
struct Start {
    static constexpr KindFacts facts{"start", Area::field, Changes::logbook};
    Uuid profile;
    bool operator==(const Start&) const = default;
};
struct Resume {
    static constexpr KindFacts facts{"resume", Area::field, Changes::logbook};
    // The same C++ type as Start::profile, so the compiler will not notice if a handler mixes up
    // the two ids.
    Uuid activation;
    bool operator==(const Resume&) const = default;
};
struct Pause {
    static constexpr KindFacts facts{"pause", Area::field, Changes::logbook};
    bool operator==(const Pause&) const = default;
};
struct Finish {
    static constexpr KindFacts facts{"finish", Area::field, Changes::logbook};
    bool operator==(const Finish&) const = default;
};
struct SaveDraft {
    // Changes::nothing means that the front end is not told of a change after a draft is saved;
    // Log, whose facts say Changes::logbook, does announce one.
    static constexpr KindFacts facts{"save_draft", Area::field, Changes::nothing};
    model::Draft draft;
    bool operator==(const SaveDraft&) const = default;
};
struct Log {
    static constexpr KindFacts facts{"log", Area::field, Changes::logbook};
    Uuid id;
    // The 0 serves only a Log built in code: the table requires `revision`, so a request without
    // it is refused and not read as revision 0.
    std::uint64_t revision = 0;
    bool operator==(const Log&) const = default;
};
struct Context {
    static constexpr KindFacts facts{"context", Area::field, Changes::nothing};
    std::string call;
    bool operator==(const Context&) const = default;
};
// A sender that wants no query or grid still has to give both as strings, since the table has no
// defaulted member.
struct Contacts {
    static constexpr KindFacts facts{"contacts", Area::field, Changes::nothing};
    Uuid profile;
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    std::string query;
    std::string grid;
    bool squares = false;
    bool operator==(const Contacts&) const = default;
};
struct Map {
    static constexpr KindFacts facts{"map", Area::field, Changes::nothing};
    Uuid profile;
    bool operator==(const Map&) const = default;
};
struct Contact {
    static constexpr KindFacts facts{"contact", Area::field, Changes::nothing};
    Uuid id;
    bool operator==(const Contact&) const = default;
};
struct Trash {
    static constexpr KindFacts facts{"trash", Area::field, Changes::logbook};
    Uuid id;
    // A sender with no heads to name has to give an empty list; leaving the member out is an
    // error.
    std::vector<std::string> expected_heads;
    bool operator==(const Trash&) const = default;
};
// Last in the list, at position 12. A new kind goes after it, because one put in earlier would
// shift the numbers of those behind it.
struct Correct {
    static constexpr KindFacts facts{"correct", Area::field, Changes::logbook};
    Uuid id;
    std::vector<std::string> expected_heads;
    model::Correction correction;
    bool operator==(const Correct&) const = default;
};

constexpr auto json_record(json::type_t<Start>) {
    return json::struct_variant<Start>("Request::Start", json::field("profile", &Start::profile));
}
constexpr auto json_record(json::type_t<Resume>) {
    return json::struct_variant<Resume>("Request::Resume", json::field("activation", &Resume::activation));
}
constexpr auto json_record(json::type_t<SaveDraft>) {
    return json::struct_variant<SaveDraft>("Request::SaveDraft", json::field("draft", &SaveDraft::draft));
}
constexpr auto json_record(json::type_t<Log>) {
    return json::struct_variant<Log>("Request::Log", json::field("id", &Log::id),
                                     json::field("revision", &Log::revision));
}
constexpr auto json_record(json::type_t<Context>) {
    return json::struct_variant<Context>("Request::Context", json::field("call", &Context::call));
}
// The members are std::uint64_t, but the expected text given for `offset` and `limit` is `usize`;
// keep both calls if the member type changes.
constexpr auto json_record(json::type_t<Contacts>) {
    return json::struct_variant<Contacts>("Request::Contacts", json::field("profile", &Contacts::profile),
                                          json::field("offset", &Contacts::offset).expect("usize"),
                                          json::field("limit", &Contacts::limit).expect("usize"),
                                          json::field("query", &Contacts::query), json::field("grid", &Contacts::grid),
                                          json::field("squares", &Contacts::squares));
}
constexpr auto json_record(json::type_t<Map>) {
    return json::struct_variant<Map>("Request::Map", json::field("profile", &Map::profile));
}
constexpr auto json_record(json::type_t<Contact>) {
    return json::struct_variant<Contact>("Request::Contact", json::field("id", &Contact::id));
}
constexpr auto json_record(json::type_t<Trash>) {
    return json::struct_variant<Trash>("Request::Trash", json::field("id", &Trash::id),
                                       json::field("expected_heads", &Trash::expected_heads));
}
constexpr auto json_record(json::type_t<Correct>) {
    return json::struct_variant<Correct>("Request::Correct", json::field("id", &Correct::id),
                                         json::field("expected_heads", &Correct::expected_heads),
                                         json::field("correction", &Correct::correction));
}

}  // namespace korvale::requests::field

namespace korvale::requests {

// Field mode's table of kinds: the position is the kind's number.
template <>
struct AreaList<Area::field> {
    using type =
        KindList<field::State, field::Start, field::Resume, field::Pause, field::Finish, field::SaveDraft, field::Log,
                 field::Context, field::Contacts, field::Map, field::Contact, field::Trash, field::Correct>;
};

}  // namespace korvale::requests

namespace korvale::requests::field {

using FieldKinds = AreaListOf<Area::field>;
using FieldRequest = VariantOf<FieldKinds>;
// kind_variants lives in the outer namespace and finds each json_record by argument-dependent
// lookup, so the tables have to stay in the namespace of their structs. It is instantiated here: a
// table declared further down would not be seen, and its kind, having members, would stop the
// build at the static_assert.
constexpr auto json_variants(json::type_t<FieldRequest> form) { return kind_variants(form); }

// Reads the member `request` of a field_request invocation; `arguments` is
// null when the call carried raw bytes. Errors: "invalid args `request` for
// command `field_request`: {message}".
FieldRequest field_request_from_invoke(const json::Value* arguments);

}  // namespace korvale::requests::field
