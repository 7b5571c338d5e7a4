#pragma once
// The code index of one program's reference catalog, kept in the logbook
// session and built again when the catalog's listed digest changes.
#include <memory>
#include <string_view>

#include "catalog/checks.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// A WWFF-family name means the WWFF catalog; any other name is trimmed and
// upper-cased. None when no catalog of that program is installed; "catalog
// cache unavailable" once the cache is poisoned.
std::shared_ptr<const catalog::CatalogNames> reference_catalog_names(session::Session& session, store::Store& store,
                                                                     std::string_view program);

}  // namespace korvale::handlers
