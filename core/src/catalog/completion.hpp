#pragma once
// How much of a reference catalog a log covers: the entries held and
// missing, the held codes the catalog does not know, the retired entries
// held, and the count per group.
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.hpp"
#include "json/json.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"

namespace korvale::catalog {

struct GroupCompletion {
    std::string group;
    std::uint64_t total = 0;
    std::uint64_t held = 0;
    bool operator==(const GroupCompletion&) const = default;
};

struct Completion {
    std::string catalog_id;
    std::string catalog_name;
    std::string source;
    std::uint64_t total = 0;
    std::vector<Entry> held;
    std::vector<Entry> missing;
    std::vector<std::string> unknown;
    std::uint64_t held_total = 0;
    std::uint64_t missing_total = 0;
    std::uint64_t unknown_total = 0;
    std::vector<Entry> retired;
    std::vector<GroupCompletion> groups;
    bool operator==(const Completion&) const = default;
};

constexpr auto json_record(json::type_t<GroupCompletion>) {
    return json::record<GroupCompletion>("GroupCompletion", json::field("group", &GroupCompletion::group),
                                         json::field("total", &GroupCompletion::total).expect("usize"),
                                         json::field("held", &GroupCompletion::held).expect("usize"))
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<Completion>) {
    return json::record<Completion>(
               "Completion", json::field("catalog_id", &Completion::catalog_id),
               json::field("catalog_name", &Completion::catalog_name), json::field("source", &Completion::source),
               json::field("total", &Completion::total).expect("usize"), json::field("held", &Completion::held),
               json::field("missing", &Completion::missing), json::field("unknown", &Completion::unknown),
               json::defaulted("held_total", &Completion::held_total).expect("usize"),
               json::defaulted("missing_total", &Completion::missing_total).expect("usize"),
               json::defaulted("unknown_total", &Completion::unknown_total).expect("usize"),
               json::defaulted("retired", &Completion::retired), json::field("groups", &Completion::groups))
        .skipping_unknown();
}

// The key of an entry: its code trimmed and upper-cased (full mapping).
std::string entry_key(std::string_view code);

// The completion of the catalog for a set of held codes, compared as bytes
// with the entries' keys.
Completion catalog_completion(const Catalog& catalog, const std::set<std::string>& held);
// The held set is the given codes as they are.
Completion catalog_completion_for_codes(std::span<const std::string> codes, const Catalog& catalog);
// The held set is the codes of the references on that side, of the program
// (ignoring ASCII case; WWFF also takes its national programs), of the live
// contacts of the views.
Completion catalog_completion_for_views(std::span<const model::QsoView> views, std::string_view program,
                                        model::Side side, const Catalog& catalog);
Completion catalog_completion_for_views(std::span<const model::QsoView* const> views, std::string_view program,
                                        model::Side side, const Catalog& catalog);

}  // namespace korvale::catalog
