#pragma once
// How much of a reference catalog a log covers: the current entries held
// and missing, the held codes the catalog does not know, the retired
// entries held, and the same per group. Held codes are compared byte for
// byte with the entry keys (entry_key). Pinned by
// core/tests/catalog/completion_test.cpp.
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
    std::uint64_t total = 0;  // current entries of the group
    std::uint64_t held = 0;
    bool operator==(const GroupCompletion&) const = default;
};

struct Completion {
    std::string catalog_id;
    std::string catalog_name;
    std::string source;
    std::uint64_t total = 0;     // current (not retired) entries
    std::vector<Entry> held;     // catalog order
    std::vector<Entry> missing;  // catalog order
    std::vector<std::string> unknown;  // byte order
    // The lists' full lengths; a stored or replied report cuts the lists
    // and keeps these.
    std::uint64_t held_total = 0;
    std::uint64_t missing_total = 0;
    std::uint64_t unknown_total = 0;
    std::vector<Entry> retired;            // retired entries held, catalog order
    std::vector<GroupCompletion> groups;  // non-empty groups, byte order
    bool operator==(const Completion&) const = default;
};

Completion catalog_completion(const Catalog& catalog, const std::set<std::string>& held);
Completion catalog_completion_for_codes(std::span<const std::string> codes, const Catalog& catalog);
// The codes of the references on that side of the live current contacts
// whose program matches (ASCII case-insensitively; for WWFF the whole WWFF
// family).
Completion catalog_completion_for_views(std::span<const model::SharedView> views, std::string_view program,
                                        model::Side side, const Catalog& catalog);

// Both write every member; the readers skip members they do not know.
constexpr auto json_record(json::type_t<GroupCompletion>) {
    using G = GroupCompletion;
    return json::record<G>("GroupCompletion", json::field("group", &G::group), json::field("total", &G::total),
                           json::field("held", &G::held))
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<Completion>) {
    using C = Completion;
    return json::record<C>("Completion", json::field("catalog_id", &C::catalog_id),
                           json::field("catalog_name", &C::catalog_name), json::field("source", &C::source),
                           json::field("total", &C::total), json::field("held", &C::held),
                           json::field("missing", &C::missing), json::field("unknown", &C::unknown),
                           json::defaulted("held_total", &C::held_total),
                           json::defaulted("missing_total", &C::missing_total),
                           json::defaulted("unknown_total", &C::unknown_total),
                           json::defaulted("retired", &C::retired), json::field("groups", &C::groups))
        .skipping_unknown();
}

}  // namespace korvale::catalog
