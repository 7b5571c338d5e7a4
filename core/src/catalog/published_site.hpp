#pragma once
// The published folder of the download site: its index of programs and
// catalogs, and single files fetched by bare name. Addresses are never taken
// from the index: every file is the folder's address followed by a name
// that passes the strict file-name rule, and a name that breaks it is
// refused before anything is fetched. Pinned by
// core/tests/catalog/published_site_test.cpp.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.hpp"
#include "catalog/published.hpp"
#include "http/web_fetch.hpp"

namespace korvale::catalog::published {

inline constexpr std::uint64_t kProgramFileLimit = 1024 * 1024;
inline constexpr std::uint64_t kCatalogFileLimit = 16 * 1024 * 1024;

// 12 to 120 bytes ending ".signed.json", and 5 to 120 bytes ending ".yaml";
// both only a-z, 0-9, '-' and '.', not starting with '.', without "..".
bool is_published_program_file(std::string_view name) noexcept;
bool is_published_catalog_file(std::string_view name) noexcept;

// Drop the entries whose file breaks its rule, keeping the others' order.
void retain_published_programs(std::vector<Program>& programs);
void retain_published_catalogs(std::vector<Catalog>& catalogs);

// The folder's address (the programs service, "/programs/") and the domain
// the messages name: the service's host without its first label, or the
// host itself when it has no more than two labels or is an address.
std::string published_folder();
std::string published_site_domain();

// The index (2 MiB, 8 s), its lists filtered by the file-name rules.
Index published_programs(const http::WebFetcher& fetcher);
// The file's text (1 MiB or 16 MiB, 120 s).
std::string add_published_program(const http::WebFetcher& fetcher, std::string_view file);
std::string add_published_catalog(const http::WebFetcher& fetcher, std::string_view file);

// A program of this logbook as the published list compares it.
struct InstalledProgram {
    std::string id;
    std::uint32_t version = 0;
};

// The published entries, each with what this logbook has installed of it.
std::vector<ListedProgram> decorate_published_programs(const std::vector<Program>& published,
                                                       const std::vector<InstalledProgram>& installed);
std::vector<ListedCatalog> decorate_published_catalogs(const std::vector<Catalog>& published,
                                                       const std::vector<catalog::Summary>& installed);

}  // namespace korvale::catalog::published
