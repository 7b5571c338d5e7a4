#pragma once
// How the evaluation finds the installed reference catalog of a program.
#include <functional>
#include <optional>
#include <string_view>

#include "catalog/catalog.hpp"

namespace korvale::programs {

// The catalog installed for the program name; none when there is none.
// Errors (a catalog that cannot be read) are thrown.
using CatalogLookup = std::function<std::optional<catalog::Catalog>(std::string_view program)>;

// A lookup that finds no catalog.
inline std::optional<catalog::Catalog> no_catalog(std::string_view) { return std::nullopt; }

}  // namespace korvale::programs
