/*
 * Finds the installed catalog listed for a program and hands out a shared index of its codes,
 * reusing the one in the caller's cache while the listed digest stays the same. The list of
 * catalogs is read from the store on each call; a hit saves reading the body and building the
 * index. The cache is locked twice, once to look and once to keep, with the slow work in between.
 */
#include "catalog/reference_names.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/text.hpp"
#include "catalog/installed.hpp"
#include "model/contact_keys.hpp"

namespace korvale::catalog {

std::shared_ptr<const CatalogNames> reference_catalog_names(ReferenceNamesCache& cache, store::Store& store,
                                                            std::string_view program) {
    const std::string key =
        model::is_reference_program(program) ? std::string("WWFF") : text::ascii_upper(text::trim(program));
    const std::vector<Summary> listed = catalogs(store);
    const auto summary = std::find_if(listed.begin(), listed.end(),
                                      [&](const Summary& s) { return text::ascii_iequals(s.program, key); });
    // A catalog that is no longer listed ends here, before the cache is asked, so an index still
    // kept for it is not handed out.
    if (summary == listed.end()) return nullptr;
    auto cached = cache.with([&](auto& kept) -> std::shared_ptr<const CatalogNames> {
        const auto it = kept.find(key);
        return it != kept.end() && it->second.first == summary->digest ? it->second.second : nullptr;
    });
    if (cached) return cached;
    // Read outside the lock: a store error here must not poison the cache.
    const std::optional<Catalog> body = catalog_for_program(store, summary->program);
    if (!body) return nullptr;
    auto names = std::make_shared<CatalogNames>();
    names->codes.reserve(body->entries.size());
    index_catalog_codes(body->entries, names->codes);
    names->source = body->source;
    std::shared_ptr<const CatalogNames> shared = std::move(names);
    // Two callers that both miss each build an index; the later one replaces the earlier, which
    // lives on for whoever holds its pointer. The digest was read before the body, so a catalog
    // replaced in between is noticed and built again on the next call.
    cache.with([&](auto& kept) { kept[key] = {summary->digest, shared}; });
    return shared;
}

}  // namespace korvale::catalog
