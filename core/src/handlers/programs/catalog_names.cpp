/*
 * Finds the code index for a program name, building it only when the cached one is absent or its
 * digest differs from the listed one. The store's list is read on each call, which is how a
 * replaced or removed catalog is noticed. The cache is locked twice, to look and to put, with the
 * reading and indexing in between. Two callers could therefore build the same index, and the later
 * one replaces the earlier.
 */
#include "handlers/programs/catalog_names.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/text.hpp"
#include "base/threads.hpp"
#include "catalog/installed.hpp"
#include "model/contact_keys.hpp"

namespace korvale::handlers {

namespace {

// The session slot of program key -> (the catalog's digest as listed, its
// code index), refreshed when the listed digest changes.
struct CatalogCache
    : Guarded<std::unordered_map<std::string, std::pair<std::string, std::shared_ptr<const catalog::CatalogNames>>>> {
    CatalogCache() : Guarded(std::string("catalog cache unavailable")) {}
};

}  // namespace

std::shared_ptr<const catalog::CatalogNames> reference_catalog_names(session::Session& session, store::Store& store,
                                                                     std::string_view program) {
    // Spellings of one program share a cache entry: "SPFF" becomes "WWFF" and " pota " becomes
    // "POTA".
    const std::string key =
        model::is_reference_program(program) ? std::string("WWFF") : text::ascii_upper(text::trim(program));
    const std::vector<catalog::Summary> listed = catalog::catalogs(store);
    const auto summary = std::find_if(listed.begin(), listed.end(),
                                      [&](const catalog::Summary& s) { return text::ascii_iequals(s.program, key); });
    if (summary == listed.end()) return nullptr;
    auto cached = session.slot<CatalogCache>().with([&](auto& cache) -> std::shared_ptr<const catalog::CatalogNames> {
        const auto it = cache.find(key);
        return it != cache.end() && it->second.first == summary->digest ? it->second.second : nullptr;
    });
    if (cached) return cached;
    // Read outside the lock: a store error here must not poison the cache.
    const std::optional<catalog::Catalog> body = catalog::catalog_for_program(store, summary->program);
    if (!body) return nullptr;
    auto names = std::make_shared<catalog::CatalogNames>();
    names->codes.reserve(body->entries.size());
    catalog::index_catalog_codes(body->entries, names->codes);
    names->source = body->source;
    // The cache and the callers share this one object, so it is const from here on. A rebuild
    // swaps the pointer, and earlier holders keep their old index.
    std::shared_ptr<const catalog::CatalogNames> shared = std::move(names);
    // Filed under the digest listed before the body was read: if the catalog changed in between,
    // the next call sees another digest and builds again.
    session.slot<CatalogCache>().with([&](auto& cache) { cache[key] = {summary->digest, shared}; });
    return shared;
}

}  // namespace korvale::handlers
