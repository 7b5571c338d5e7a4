/*
 * Turns the JSON of a program or catalog request into a typed record, and fixes at compile time
 * what the rest of the back end knows about that kind. The command member selects the record by
 * the name in its facts; the reader then builds the record empty inside this area's variant and
 * fills it through its json_record table. Nothing here acts on a request or checks a text: the
 * records are plain values that the dispatch visits later. The list at the end has to agree with
 * the central table and with the area named in the facts, or the static_asserts in
 * requests/request.hpp stop the build.
 */
#pragma once
// Award programs and their catalogs: signing, previewing, installing,
// evaluating and publishing them, and the notes that name their references.
// The request forms of this area; requests/request.hpp gathers the areas
// and numbers the kinds.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/kind_facts.hpp"

namespace korvale::requests {

// A kind without members needs no json_record. Giving it a member later means adding a table as
// well, since a record with members and no table does not compile.
struct Programs {
    static constexpr KindFacts facts{"programs", Area::programs, Changes::nothing};
    bool operator==(const Programs&) const = default;
};

struct SignProgram {
    static constexpr KindFacts facts{"sign_program", Area::programs, Changes::nothing};
    // The table asks only that a string be present. An empty one satisfies that, so judging the
    // content is left to whatever handles the request.
    std::string text;
    bool operator==(const SignProgram&) const = default;
};
// The tag parameter carries no data. It lets argument-dependent lookup find this overload through
// the namespace of SignProgram, so the function has to stay in the same namespace as its record.
constexpr auto json_record(json::type_t<SignProgram>) {
    return json::struct_variant<SignProgram>("Request::SignProgram", json::field("text", &SignProgram::text));
}

struct PreviewProgram {
    // The braces are positional: Heap is the fifth value, so FieldDevice has to be written out
    // before it can be given.
    static constexpr KindFacts facts{"preview_program", Area::programs, Changes::nothing, FieldDevice::refused,
                                     Heap::large};
    std::string text;
    std::string station_callsign;
    bool operator==(const PreviewProgram&) const = default;
};
// The order of this table is the order of the array form: preview_program, text, station_callsign.
// Swapping the two lines would still compile, as both are strings, but would exchange the values
// for callers that send arrays.
constexpr auto json_record(json::type_t<PreviewProgram>) {
    return json::struct_variant<PreviewProgram>("Request::PreviewProgram", json::field("text", &PreviewProgram::text),
                                                json::field("station_callsign", &PreviewProgram::station_callsign));
}

// Takes the same two fields as PreviewProgram but is a separate type with Changes::logbook in its
// facts, so code that sorts kinds by their facts treats the two differently.
struct InstallProgram {
    static constexpr KindFacts facts{"install_program", Area::programs, Changes::logbook};
    std::string text;
    std::string station_callsign;
    bool operator==(const InstallProgram&) const = default;
};
constexpr auto json_record(json::type_t<InstallProgram>) {
    return json::struct_variant<InstallProgram>("Request::InstallProgram", json::field("text", &InstallProgram::text),
                                                json::field("station_callsign", &InstallProgram::station_callsign));
}

struct EvaluateProgram {
    static constexpr KindFacts facts{"evaluate_program", Area::programs, Changes::nothing, FieldDevice::refused,
                                     Heap::large};
    // Names a program by digest where PreviewProgram carries the whole text, so the handler has to
    // find the program itself.
    std::string digest;
    std::string station_callsign;
    bool operator==(const EvaluateProgram&) const = default;
};
constexpr auto json_record(json::type_t<EvaluateProgram>) {
    return json::struct_variant<EvaluateProgram>("Request::EvaluateProgram",
                                                 json::field("digest", &EvaluateProgram::digest),
                                                 json::field("station_callsign", &EvaluateProgram::station_callsign));
}

struct CompletionEntries {
    static constexpr KindFacts facts{"completion_entries", Area::programs, Changes::nothing};
    std::string digest;
    std::string station_callsign;
    // The initializer only serves code that builds the record directly. In JSON the member is
    // required, so leaving it out is an error and does not mean false.
    bool missing = false;
    std::string query;
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    bool operator==(const CompletionEntries&) const = default;
};
// An object with digest, station_callsign, missing and limit 50 is complete: query becomes empty
// and offset 0. The array form cannot use those defaults, because the required limit comes after
// them; it has to give all six values.
constexpr auto json_record(json::type_t<CompletionEntries>) {
    return json::struct_variant<CompletionEntries>(
        "Request::CompletionEntries", json::field("digest", &CompletionEntries::digest),
        json::field("station_callsign", &CompletionEntries::station_callsign),
        json::field("missing", &CompletionEntries::missing), json::defaulted("query", &CompletionEntries::query),
        json::defaulted("offset", &CompletionEntries::offset).expect("usize"),
        json::field("limit", &CompletionEntries::limit).expect("usize"));
}

struct RemoveProgram {
    static constexpr KindFacts facts{"remove_program", Area::programs, Changes::logbook};
    std::string digest;
    std::string station_callsign;
    // Compares both members, so the same digest under two callsigns makes two different requests.
    bool operator==(const RemoveProgram&) const = default;
};
constexpr auto json_record(json::type_t<RemoveProgram>) {
    return json::struct_variant<RemoveProgram>("Request::RemoveProgram", json::field("digest", &RemoveProgram::digest),
                                               json::field("station_callsign", &RemoveProgram::station_callsign));
}

struct SetProgramActive {
    static constexpr KindFacts facts{"set_program_active", Area::programs, Changes::logbook};
    std::string digest;
    std::string station_callsign;
    // One kind serves both directions. The table requires the member, so a caller that forgets it
    // gets an error instead of switching the program off.
    bool active = false;
    bool operator==(const SetProgramActive&) const = default;
};
constexpr auto json_record(json::type_t<SetProgramActive>) {
    return json::struct_variant<SetProgramActive>("Request::SetProgramActive",
                                                  json::field("digest", &SetProgramActive::digest),
                                                  json::field("station_callsign", &SetProgramActive::station_callsign),
                                                  json::field("active", &SetProgramActive::active));
}

// Has no members, like Programs, but its facts say Changes::logbook, so it does not count among
// the kinds that change nothing.
struct Catalogs {
    static constexpr KindFacts facts{"catalogs", Area::programs, Changes::logbook};
    bool operator==(const Catalogs&) const = default;
};

struct PublishedPrograms {
    static constexpr KindFacts facts{"published_programs", Area::programs, Changes::nothing};
    bool background = false;
    bool operator==(const PublishedPrograms&) const = default;
};
// A request with the command alone is complete and reads background as false. An explicit null is
// a type error, because the member is not optional.
constexpr auto json_record(json::type_t<PublishedPrograms>) {
    return json::struct_variant<PublishedPrograms>("Request::PublishedPrograms",
                                                   json::defaulted("background", &PublishedPrograms::background));
}

struct AddPublishedProgram {
    static constexpr KindFacts facts{"add_published_program", Area::programs, Changes::logbook};
    std::string file;
    bool operator==(const AddPublishedProgram&) const = default;
};
constexpr auto json_record(json::type_t<AddPublishedProgram>) {
    return json::struct_variant<AddPublishedProgram>("Request::AddPublishedProgram",
                                                     json::field("file", &AddPublishedProgram::file));
}

// Same shape as AddPublishedProgram, yet it must remain its own type: get, get_if and the area
// variant tell kinds apart by type alone.
struct AddPublishedCatalog {
    static constexpr KindFacts facts{"add_published_catalog", Area::programs, Changes::logbook};
    std::string file;
    bool operator==(const AddPublishedCatalog&) const = default;
};
constexpr auto json_record(json::type_t<AddPublishedCatalog>) {
    return json::struct_variant<AddPublishedCatalog>("Request::AddPublishedCatalog",
                                                     json::field("file", &AddPublishedCatalog::file));
}

struct InstallCatalog {
    static constexpr KindFacts facts{"install_catalog", Area::programs, Changes::logbook};
    // Carries the catalog itself, where AddPublishedCatalog gives only a file.
    std::string text;
    bool operator==(const InstallCatalog&) const = default;
};
constexpr auto json_record(json::type_t<InstallCatalog>) {
    return json::struct_variant<InstallCatalog>("Request::InstallCatalog", json::field("text", &InstallCatalog::text));
}

struct RemoveCatalog {
    static constexpr KindFacts facts{"remove_catalog", Area::programs, Changes::logbook};
    std::string program;
    bool operator==(const RemoveCatalog&) const = default;
};
constexpr auto json_record(json::type_t<RemoveCatalog>) {
    return json::struct_variant<RemoveCatalog>("Request::RemoveCatalog",
                                               json::field("program", &RemoveCatalog::program));
}

struct ScanNotes {
    static constexpr KindFacts facts{"scan_notes", Area::programs, Changes::logbook};
    std::string program;
    bool operator==(const ScanNotes&) const = default;
};
constexpr auto json_record(json::type_t<ScanNotes>) {
    return json::struct_variant<ScanNotes>("Request::ScanNotes", json::field("program", &ScanNotes::program));
}

struct ApplyNotes {
    static constexpr KindFacts facts{"apply_notes", Area::programs, Changes::logbook};
    std::string program;
    // A vector of pairs, not a map: it keeps the order received and can hold the same Uuid twice,
    // so code that applies the picks has to allow for repeats.
    std::vector<std::pair<Uuid, std::string>> picks;
    bool operator==(const ApplyNotes&) const = default;
};
// Both fields are required, so a request without picks still has to send an empty list.
constexpr auto json_record(json::type_t<ApplyNotes>) {
    return json::struct_variant<ApplyNotes>("Request::ApplyNotes", json::field("program", &ApplyNotes::program),
                                            json::field("picks", &ApplyNotes::picks));
}

// The kinds of this area, each listed once here and once in the table of
// kinds (requests/request.hpp).
template <>
struct AreaList<Area::programs> {
    using type = KindList<Programs, SignProgram, PreviewProgram, InstallProgram, EvaluateProgram, CompletionEntries,
                          RemoveProgram, SetProgramActive, Catalogs, PublishedPrograms, AddPublishedProgram,
                          AddPublishedCatalog, InstallCatalog, RemoveCatalog, ScanNotes, ApplyNotes>;
};

}  // namespace korvale::requests
