#pragma once
// The index of published programs and catalogs that a download server
// offers, and the entries of the built-in DXCC entity list. These come from
// outside and may grow members: the readers skip members they do not know,
// with their whole value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace korvale::catalog::published {

struct Program {
    std::string file;
    std::string id;
    std::string name;
    std::uint32_t version = 0;
    std::string role;  // free text
    bool contest = false;
    bool operator==(const Program&) const = default;
};

struct Catalog {
    std::string file;
    std::string id;
    std::string name;
    std::string program;
    std::uint32_t version = 0;
    std::uint64_t size = 0;  // as the index states it
    bool operator==(const Catalog&) const = default;
};

struct Index {
    std::vector<Program> programs;
    std::vector<Catalog> catalogs;
    bool operator==(const Index&) const = default;
};

// One entry of the DXCC entity list: the entity number as decimal text.
struct Entity {
    std::string code;
    std::string name;
    bool operator==(const Entity&) const = default;
};

constexpr auto json_record(json::type_t<Program>) {
    return json::record<Program>("Program", json::field("file", &Program::file), json::field("id", &Program::id),
                                 json::field("name", &Program::name), json::field("version", &Program::version),
                                 json::defaulted("role", &Program::role), json::defaulted("contest", &Program::contest))
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<Catalog>) {
    return json::record<Catalog>("Catalog", json::field("file", &Catalog::file), json::field("id", &Catalog::id),
                                 json::field("name", &Catalog::name), json::field("program", &Catalog::program),
                                 json::field("version", &Catalog::version), json::defaulted("size", &Catalog::size))
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<Index>) {
    return json::record<Index>("Index", json::defaulted("programs", &Index::programs),
                               json::defaulted("catalogs", &Index::catalogs))
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<Entity>) {
    return json::record<Entity>("Entity", json::field("code", &Entity::code), json::field("name", &Entity::name))
        .skipping_unknown();
}

// A published entry with `installed` beside it: for a program the highest
// version among the installed programs of the same id, for a catalog the
// version of the first summary of the same program (both byte for byte), or
// none.
struct ListedProgram {
    bool contest = false;
    std::string file;
    std::string id;
    std::optional<std::uint32_t> installed;
    std::string name;
    std::string role;
    std::uint32_t version = 0;
    bool operator==(const ListedProgram&) const = default;
};

struct ListedCatalog {
    std::string file;
    std::string id;
    std::optional<std::uint32_t> installed;
    std::string name;
    std::string program;
    std::uint64_t size = 0;
    std::uint32_t version = 0;
    bool operator==(const ListedCatalog&) const = default;
};

constexpr auto json_record(json::type_t<ListedProgram>) {
    using R = ListedProgram;
    return json::record<R>("PublishedProgram", json::field("contest", &R::contest), json::field("file", &R::file),
                           json::field("id", &R::id), json::optional("installed", &R::installed),
                           json::field("name", &R::name), json::field("role", &R::role),
                           json::field("version", &R::version));
}

constexpr auto json_record(json::type_t<ListedCatalog>) {
    using R = ListedCatalog;
    return json::record<R>("PublishedCatalog", json::field("file", &R::file), json::field("id", &R::id),
                           json::optional("installed", &R::installed), json::field("name", &R::name),
                           json::field("program", &R::program), json::field("size", &R::size),
                           json::field("version", &R::version));
}

// Whole texts; anything but white space after the value is refused.
Index read_index(std::string_view text);
std::vector<Entity> read_entity_list(std::string_view text);

}  // namespace korvale::catalog::published
