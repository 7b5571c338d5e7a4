/*
 * Turns JSON text into catalog types and a catalog into its digest, each function handing its type
 * to the json layer, guided by the json_record descriptions in the header.
 */
#include "catalog/catalog.hpp"

namespace korvale::catalog {

std::vector<Entry> read_entry_list(std::string_view text) { return json::from_text<std::vector<Entry>>(text); }

std::vector<Summary> read_summary_list(std::string_view text) { return json::from_text<std::vector<Summary>>(text); }

std::vector<Legacy> read_legacy_list(std::string_view text) { return json::from_text<std::vector<Legacy>>(text); }

Catalog read_catalog(std::string_view text) { return json::from_text<Catalog>(text); }

std::string digest_catalog(const Catalog& catalog) { return json::digest_of(catalog); }

}  // namespace korvale::catalog
