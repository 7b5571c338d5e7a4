/*
 * Reads both published JSON texts through their records, which skip members they do not know.
 */
#include "catalog/published.hpp"

namespace korvale::catalog::published {

Index read_index(std::string_view text) { return json::from_text<Index>(text); }

std::vector<Entity> read_entity_list(std::string_view text) { return json::from_text<std::vector<Entity>>(text); }

}  // namespace korvale::catalog::published
