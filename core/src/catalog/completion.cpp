/*
 * Sorts a catalog's entries against a set of held codes into held, missing and retired, and
 * gathers the held codes that the catalog lacks. The other functions that return a Completion only
 * build that set, from a list of codes or from contact views, and end in catalog_completion.
 */
#include "catalog/completion.hpp"

#include <map>
#include <utility>

#include "base/text.hpp"
#include "model/contact_keys.hpp"

namespace korvale::catalog {

std::string entry_key(std::string_view code) { return text::to_upper(text::trim(code)); }

// With current entries A1 and A2 in group X, a retired A3, and held codes A1, A3 and B9, the total
// is 2, A1 is held, A2 missing, A3 retired and B9 unknown, and X counts 1 of 2.
Completion catalog_completion(const Catalog& catalog, const std::set<std::string>& held) {
    Completion out;
    out.catalog_id = catalog.id;
    out.catalog_name = catalog.name;
    out.source = catalog.source;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> groups;  // total, held
    std::set<std::string> keys;
    for (const Entry& entry : catalog.entries) {
        std::string key = entry_key(entry.code);
        // Looked up before the key is moved into the set below.
        const bool is_held = held.contains(key);
        keys.insert(std::move(key));
        // A retired entry counts in no total or group and is listed only when held. Its key is
        // already in keys, so the held code is not reported as unknown.
        if (entry.retired) {
            if (is_held) out.retired.push_back(entry);
            continue;
        }
        if (!entry.group.empty()) {
            auto& [total, held_count] = groups[entry.group];
            ++total;
            if (is_held) ++held_count;
        }
        ++out.total;
        (is_held ? out.held : out.missing).push_back(entry);
    }
    for (const std::string& code : held)
        if (!keys.contains(code)) out.unknown.push_back(code);
    out.held_total = out.held.size();
    out.missing_total = out.missing.size();
    out.unknown_total = out.unknown.size();
    for (const auto& [group, counts] : groups) out.groups.push_back({group, counts.first, counts.second});
    return out;
}

Completion catalog_completion_for_codes(std::span<const std::string> codes, const Catalog& catalog) {
    return catalog_completion(catalog, std::set<std::string>(codes.begin(), codes.end()));
}

Completion catalog_completion_for_views(std::span<const model::QsoView> views, std::string_view program,
                                        model::Side side, const Catalog& catalog) {
    return catalog_completion_for_views(model::view_pointers(views), program, side, catalog);
}

Completion catalog_completion_for_views(std::span<const model::QsoView* const> views, std::string_view program,
                                        model::Side side, const Catalog& catalog) {
    const bool family = text::ascii_iequals(program, "WWFF");
    // A set, so a reference found in several contacts counts once.
    std::set<std::string> held;
    for (const model::QsoView* view : views) {
        const model::Qso* qso = model::current_qso(*view);
        if (!qso) continue;
        for (const model::Reference& r : qso->references)
            if (r.side == side &&
                (text::ascii_iequals(r.program, program) || (family && model::is_reference_program(r.program))))
                held.insert(r.code);
    }
    return catalog_completion(catalog, held);
}

}  // namespace korvale::catalog
