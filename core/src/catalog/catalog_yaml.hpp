#pragma once
// Reference catalogs read from YAML (JSON texts too, as YAML flow
// documents), on the catalog records (catalog/catalog.hpp): one whole text
// of at most 16 MiB holding one document whose root is a catalog. Throws
// the reader's error, "<path>: <message> at line L column C"
// (yaml/reader.hpp).
#include <string_view>

#include "catalog/catalog.hpp"

namespace korvale::catalog {

Catalog parse_catalog_yaml(std::string_view text);

}  // namespace korvale::catalog
