#pragma once
// The two reference texts compiled into the executable. The build generates
// their definitions from the installed cty.csv and TrustedQSL's config.xml
// (core/src/cty/embed_tables.py); nothing is read from disk at run time.
#include <string_view>

namespace korvale::cty::embedded {

// The country table in the cty.csv country-file format, byte for byte.
std::string_view country_table_text() noexcept;
// The country table's edition date (YYYY-MM-DD) with a trailing line feed.
std::string_view country_table_edition() noexcept;
// The DXCC entity list as a JSON array of {"code", "name", "deleted"}.
std::string_view dxcc_entity_list_text() noexcept;

}  // namespace korvale::cty::embedded
