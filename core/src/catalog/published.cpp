#include "catalog/published.hpp"

namespace korvale::catalog::published {

Index read_index(std::string_view text) { return json::from_text<Index>(text); }

std::vector<Program> read_published_program_list(std::string_view text) {
    return json::from_text<std::vector<Program>>(text);
}

std::vector<Catalog> read_published_catalog_list(std::string_view text) {
    return json::from_text<std::vector<Catalog>>(text);
}

std::vector<Entity> read_entity_list(std::string_view text) { return json::from_text<std::vector<Entity>>(text); }

json::Value published_program_to_value(const Program& program) { return json::to_value(program); }

json::Value published_catalog_to_value(const Catalog& catalog) { return json::to_value(catalog); }

}  // namespace korvale::catalog::published
