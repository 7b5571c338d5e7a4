/*
 * Reads a catalog text through the YAML reader under the catalog limits.
 */
#include "catalog/catalog_yaml.hpp"

#include "yaml/records.hpp"

namespace korvale::catalog {

Catalog parse_catalog_yaml(std::string_view text) { return yaml::parse_document<Catalog>(text, yaml::catalog_limits); }

}  // namespace korvale::catalog
