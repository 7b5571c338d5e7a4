#pragma once
// Reference catalogs: the list of valid references of one program, and the
// summary and legacy records a logbook keeps of installed catalogs. Readers
// check shape only. Catalogs and entries refuse members they do not know;
// the logbook's own lists skip them, so a list written by a later version
// still reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace korvale::catalog {

// One reference of a catalog.
struct Entry {
    std::string code;
    std::string name;   // may be empty
    std::string group;  // empty: no group
    bool retired = false;
    bool operator==(const Entry&) const = default;
};

struct Catalog {
    std::string format;
    std::string id;
    std::string name;
    std::string program;
    std::uint32_t version = 0;
    std::string source;  // may be empty
    std::vector<Entry> entries;
    bool operator==(const Catalog&) const = default;
};

// What stands for an installed catalog in a logbook's list of catalogs.
struct Summary {
    std::string digest;
    std::string id;
    std::string name;
    std::string program;
    std::uint32_t version = 0;
    std::string source;
    std::uint64_t entries = 0;
    std::uint64_t retired = 0;
    std::uint64_t longest = 0;
    std::string sample;
    bool operator==(const Summary&) const = default;
};

// A row of the older list, which held each catalog whole.
struct Legacy {
    Catalog catalog;
    bool operator==(const Legacy&) const = default;
};

namespace catalog_json {
constexpr bool is_false(const bool& b) { return !b; }
}  // namespace catalog_json

// Only code is required; name and group are left out when empty, retired
// when false, so a retired flag of false never changes a catalog's digest.
constexpr auto json_record(json::type_t<Entry>) {
    return json::record<Entry>("Entry", json::field("code", &Entry::code),
                               json::defaulted("name", &Entry::name).omit_if_empty(),
                               json::defaulted("group", &Entry::group).omit_if_empty(),
                               json::defaulted("retired", &Entry::retired).omit_if(catalog_json::is_false));
}

constexpr auto json_record(json::type_t<Catalog>) {
    return json::record<Catalog>("Catalog", json::field("format", &Catalog::format), json::field("id", &Catalog::id),
                                 json::field("name", &Catalog::name), json::field("program", &Catalog::program),
                                 json::field("version", &Catalog::version),
                                 json::defaulted("source", &Catalog::source).omit_if_empty(),
                                 json::field("entries", &Catalog::entries));
}

constexpr auto json_record(json::type_t<Summary>) {
    return json::record<Summary>("Summary", json::field("digest", &Summary::digest), json::field("id", &Summary::id),
                                 json::field("name", &Summary::name), json::field("program", &Summary::program),
                                 json::field("version", &Summary::version), json::defaulted("source", &Summary::source),
                                 json::field("entries", &Summary::entries), json::field("retired", &Summary::retired),
                                 json::field("longest", &Summary::longest), json::defaulted("sample", &Summary::sample))
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<Legacy>) {
    return json::record<Legacy>("Legacy", json::field("catalog", &Legacy::catalog)).skipping_unknown();
}

// Arrays read element by element; the first element that fails fails the
// whole list. Texts carry " at line L column C".
std::vector<Entry> read_entry_list(std::string_view text);
std::vector<Summary> read_summary_list(std::string_view text);
std::vector<Legacy> read_legacy_list(std::string_view text);
Catalog read_catalog(std::string_view text);

// Lower-case hex SHA-256 of the catalog's canonical text.
std::string digest_catalog(const Catalog& catalog);

}  // namespace korvale::catalog
