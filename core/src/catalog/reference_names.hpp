#pragma once
// The code index of one program's reference catalog, kept between requests
// (the open logbook keeps the cache as one of its slots) and built again
// when the catalog's listed digest changes.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/threads.hpp"
#include "catalog/checks.hpp"
#include "store/store.hpp"

namespace korvale::catalog {

// Program key -> (the catalog's digest as listed, its code index); "catalog
// cache unavailable" once poisoned.
struct ReferenceNamesCache
    : Guarded<std::unordered_map<std::string, std::pair<std::string, std::shared_ptr<const CatalogNames>>>> {
    ReferenceNamesCache() : Guarded(std::string("catalog cache unavailable")) {}
};

// A WWFF-family name means the WWFF catalog; any other name is trimmed and
// upper-cased. None when no catalog of that program is installed.
std::shared_ptr<const CatalogNames> reference_catalog_names(ReferenceNamesCache& cache, store::Store& store,
                                                            std::string_view program);

}  // namespace korvale::catalog
