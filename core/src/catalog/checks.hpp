#pragma once
// What a catalog must be before a logbook takes it, the summary that stands
// for it in the logbook's list and the meta key of its body. Lengths count
// UTF-8 bytes; trimming is the Unicode White_Space set. Pinned by
// core/tests/catalog/checks_test.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/catalog.hpp"

namespace korvale::catalog {

inline constexpr std::string_view kCatalogFormat = "zudererodi/1";
inline constexpr std::size_t kMaxTextBytes = 128;  // id, name, program, entry code and group
inline constexpr std::size_t kMaxSourceBytes = 512;
inline constexpr std::size_t kMaxEntryNameBytes = 256;
inline constexpr std::size_t kMaxEntries = 250000;
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

// Throws the message of the first check that fails; changes nothing.
void validate_catalog(const Catalog& catalog);

// The digest of the catalog's canonical text, its counts, the longest code
// as written and a sample code (the first current one).
Summary catalog_summary(const Catalog& catalog);

// "local_reference_catalog_v2:" and the program upper-cased, untrimmed.
std::string catalog_key(std::string_view program);

// A catalog file's text read and checked: its size, then the YAML reader
// ("invalid YAML/JSON directory file" over the reader's error), then
// validate_catalog.
Catalog parse_catalog(std::string_view text);

}  // namespace korvale::catalog
