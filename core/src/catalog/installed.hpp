#pragma once
// The reference catalogs a logbook keeps in meta: at most 16, one per
// program (programs compared ASCII case-insensitively), each body under
// catalog_key of its program and a list of their summaries in installation
// order. The older list of whole catalogs is converted the first time any
// of these runs. Every operation first requires a joined collection.
// Pinned by core/tests/catalog/installed_test.cpp.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "catalog/catalog.hpp"
#include "store/store.hpp"

namespace korvale::catalog {

inline constexpr std::size_t kMaxCatalogs = 16;

// Converts the older list into bodies and summaries, inside the caller's
// open transaction; nothing when there is none.
void load_catalog_list(store::Connection& connection);

std::vector<Summary> catalogs(store::Store& store);
// The stored body of the program's catalog (the program upper-cased, not
// trimmed), or none.
std::optional<Catalog> catalog_for_program(store::Store& store, std::string_view program);
// Replaces the catalog of the same program in place, else appends it while
// fewer than 16 are kept.
Catalog install_catalog(store::Store& store, std::string_view text);
// The text is compared as given, ASCII case-insensitively.
void remove_catalog(store::Store& store, std::string_view program);

}  // namespace korvale::catalog
