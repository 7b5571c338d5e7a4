#pragma once
// Award programs and their catalogs: signing, previewing, installing,
// evaluating and publishing them.
// The request forms of this area and their variant; requests/request.hpp
// gathers the areas and numbers the kinds (the numbers below).
#include <cstdint>
#include <string>
#include <variant>

#include "json/json.hpp"
#include "json/variant.hpp"

namespace korvale::requests {

// 98 programs
struct Programs {
    bool operator==(const Programs&) const = default;
};

// 99 sign_program
struct SignProgram {
    std::string text;
    bool operator==(const SignProgram&) const = default;
};
constexpr auto json_record(json::type_t<SignProgram>) {
    return json::struct_variant<SignProgram>("Request::SignProgram", json::field("text", &SignProgram::text));
}

// 100 preview_program
struct PreviewProgram {
    std::string text;
    std::string station_callsign;
    bool operator==(const PreviewProgram&) const = default;
};
constexpr auto json_record(json::type_t<PreviewProgram>) {
    return json::struct_variant<PreviewProgram>("Request::PreviewProgram", json::field("text", &PreviewProgram::text),
                                                json::field("station_callsign", &PreviewProgram::station_callsign));
}

// 101 install_program
struct InstallProgram {
    std::string text;
    std::string station_callsign;
    bool operator==(const InstallProgram&) const = default;
};
constexpr auto json_record(json::type_t<InstallProgram>) {
    return json::struct_variant<InstallProgram>("Request::InstallProgram", json::field("text", &InstallProgram::text),
                                                json::field("station_callsign", &InstallProgram::station_callsign));
}

// 102 evaluate_program
struct EvaluateProgram {
    std::string digest;
    std::string station_callsign;
    bool operator==(const EvaluateProgram&) const = default;
};
constexpr auto json_record(json::type_t<EvaluateProgram>) {
    return json::struct_variant<EvaluateProgram>("Request::EvaluateProgram",
                                                 json::field("digest", &EvaluateProgram::digest),
                                                 json::field("station_callsign", &EvaluateProgram::station_callsign));
}

// 103 completion_entries
struct CompletionEntries {
    std::string digest;
    std::string station_callsign;
    bool missing = false;
    std::string query;
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    bool operator==(const CompletionEntries&) const = default;
};
constexpr auto json_record(json::type_t<CompletionEntries>) {
    return json::struct_variant<CompletionEntries>(
        "Request::CompletionEntries", json::field("digest", &CompletionEntries::digest),
        json::field("station_callsign", &CompletionEntries::station_callsign),
        json::field("missing", &CompletionEntries::missing), json::defaulted("query", &CompletionEntries::query),
        json::defaulted("offset", &CompletionEntries::offset).expect("usize"),
        json::field("limit", &CompletionEntries::limit).expect("usize"));
}

// 104 remove_program
struct RemoveProgram {
    std::string digest;
    std::string station_callsign;
    bool operator==(const RemoveProgram&) const = default;
};
constexpr auto json_record(json::type_t<RemoveProgram>) {
    return json::struct_variant<RemoveProgram>("Request::RemoveProgram", json::field("digest", &RemoveProgram::digest),
                                               json::field("station_callsign", &RemoveProgram::station_callsign));
}

// 105 set_program_active
struct SetProgramActive {
    std::string digest;
    std::string station_callsign;
    bool active = false;
    bool operator==(const SetProgramActive&) const = default;
};
constexpr auto json_record(json::type_t<SetProgramActive>) {
    return json::struct_variant<SetProgramActive>("Request::SetProgramActive",
                                                  json::field("digest", &SetProgramActive::digest),
                                                  json::field("station_callsign", &SetProgramActive::station_callsign),
                                                  json::field("active", &SetProgramActive::active));
}

// 107 catalogs
struct Catalogs {
    bool operator==(const Catalogs&) const = default;
};

// 108 published_programs
struct PublishedPrograms {
    bool background = false;
    bool operator==(const PublishedPrograms&) const = default;
};
constexpr auto json_record(json::type_t<PublishedPrograms>) {
    return json::struct_variant<PublishedPrograms>("Request::PublishedPrograms",
                                                   json::defaulted("background", &PublishedPrograms::background));
}

// 109 add_published_program
struct AddPublishedProgram {
    std::string file;
    bool operator==(const AddPublishedProgram&) const = default;
};
constexpr auto json_record(json::type_t<AddPublishedProgram>) {
    return json::struct_variant<AddPublishedProgram>("Request::AddPublishedProgram",
                                                     json::field("file", &AddPublishedProgram::file));
}

// 110 add_published_catalog
struct AddPublishedCatalog {
    std::string file;
    bool operator==(const AddPublishedCatalog&) const = default;
};
constexpr auto json_record(json::type_t<AddPublishedCatalog>) {
    return json::struct_variant<AddPublishedCatalog>("Request::AddPublishedCatalog",
                                                     json::field("file", &AddPublishedCatalog::file));
}

// 111 install_catalog
struct InstallCatalog {
    std::string text;
    bool operator==(const InstallCatalog&) const = default;
};
constexpr auto json_record(json::type_t<InstallCatalog>) {
    return json::struct_variant<InstallCatalog>("Request::InstallCatalog", json::field("text", &InstallCatalog::text));
}

// 112 remove_catalog
struct RemoveCatalog {
    std::string program;
    bool operator==(const RemoveCatalog&) const = default;
};
constexpr auto json_record(json::type_t<RemoveCatalog>) {
    return json::struct_variant<RemoveCatalog>("Request::RemoveCatalog",
                                               json::field("program", &RemoveCatalog::program));
}

// The kinds of this area, one alternative of requests::Request.
using ProgramsRequest = std::variant<Programs, SignProgram, PreviewProgram, InstallProgram, EvaluateProgram,
                                     CompletionEntries, RemoveProgram, SetProgramActive, Catalogs, PublishedPrograms,
                                     AddPublishedProgram, AddPublishedCatalog, InstallCatalog, RemoveCatalog>;

}  // namespace korvale::requests
