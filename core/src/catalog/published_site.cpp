/*
 * Fetches the index of published programs and catalogs and the files it names, and marks which are
 * already installed. File names meet the same check twice: when the index is read, where entries
 * that fail are dropped, and when a file is asked for, before its address is built. A downloaded
 * file is returned as unparsed text, and the decorate functions only combine the lists given to
 * them.
 */
#include "catalog/published_site.hpp"

#include <algorithm>
#include <optional>

#include "base/error.hpp"
#include "base/text.hpp"
#include "catalog/messages.hpp"
#include "http/services.hpp"

namespace korvale::catalog::published {

namespace {

// The name is appended to the folder address, so it may hold no slash, capital or percent sign,
// and neither a leading dot nor "..". With shortest equal to the length of the ending, a bare
// ".yaml" passes the size test but fails on its leading dot, while "a.yaml" is accepted.
bool is_file_name(std::string_view name, std::size_t shortest, std::string_view ending) noexcept {
    if (name.size() < shortest || name.size() > 120 || !name.ends_with(ending)) return false;
    const bool allowed = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
    return allowed && name.front() != '.' && name.find("..") == std::string_view::npos;
}

// The host of an address "scheme://host[:port][/...]".
std::string_view host_of(std::string_view base) {
    if (const auto scheme = base.find("://"); scheme != std::string_view::npos) base.remove_prefix(scheme + 3);
    base = base.substr(0, base.find('/'));
    // A bracketed IPv6 host holds colons itself, so it is cut at the bracket before a port is
    // looked for.
    if (base.starts_with('[')) return base.substr(0, base.find(']') + 1);
    return base.substr(0, base.find(':'));
}

// True for a bracketed host or one of digits and dots only; an empty host counts too.
bool is_address(std::string_view host) {
    return host.starts_with('[') ||
           std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

}  // namespace

bool is_published_program_file(std::string_view name) noexcept { return is_file_name(name, 12, ".signed.json"); }
bool is_published_catalog_file(std::string_view name) noexcept { return is_file_name(name, 5, ".yaml"); }

void retain_published_programs(std::vector<Program>& programs) {
    std::erase_if(programs, [](const Program& p) { return !is_published_program_file(p.file); });
}

void retain_published_catalogs(std::vector<Catalog>& catalogs) {
    std::erase_if(catalogs, [](const Catalog& c) { return !is_published_catalog_file(c.file); });
}

std::string published_folder() { return http::service_base(http::Service::programs) + "/programs/"; }

std::string published_site_domain() {
    // host is a view into base, so base must stay alive until the result is copied.
    const std::string base = http::service_base(http::Service::programs);
    const std::string_view host = host_of(base);
    // The first label is dropped only when there are at least two dots: "a.b.c" gives "b.c", while
    // "b.c" and numeric addresses stay whole.
    if (is_address(host) || std::count(host.begin(), host.end(), '.') < 2) return std::string(host);
    return std::string(host.substr(host.find('.') + 1));
}

Index published_programs(const http::WebFetcher& fetcher) {
    // Fetched outside the try block, so a download error keeps its own message.
    const std::string text = fetcher.fetch_text(published_folder() + "index.json");
    Index index;
    try {
        index = read_index(text);
    } catch (const Error& e) {
        throw Error(format(messages::kUnreadableIndex, published_site_domain()), e);
    }
    retain_published_programs(index.programs);
    retain_published_catalogs(index.catalogs);
    return index;
}

std::string add_published_program(const http::WebFetcher& fetcher, std::string_view file) {
    if (!is_published_program_file(file)) throw Error(format(messages::kNotProgramFile, published_site_domain()));
    return fetcher.fetch_large(published_folder() + std::string(file), kProgramFileLimit);
}

std::string add_published_catalog(const http::WebFetcher& fetcher, std::string_view file) {
    if (!is_published_catalog_file(file)) throw Error(format(messages::kNotCatalogFile, published_site_domain()));
    return fetcher.fetch_large(published_folder() + std::string(file), kCatalogFileLimit);
}

std::vector<ListedProgram> decorate_published_programs(const std::vector<Program>& published,
                                                       const std::vector<InstalledProgram>& installed) {
    std::vector<ListedProgram> out;
    out.reserve(published.size());
    for (const Program& program : published) {
        std::optional<std::uint32_t> highest;
        // Installed versions 2, 5 and 3 of the same id give 5; an id that is not installed leaves
        // highest empty.
        for (const InstalledProgram& p : installed)
            if (p.id == program.id && (!highest || p.version > *highest)) highest = p.version;
        // The values follow the member order of ListedProgram; several are strings, so a swap
        // would still compile.
        out.push_back(
            {program.contest, program.file, program.id, highest, program.name, program.role, program.version});
    }
    return out;
}

std::vector<ListedCatalog> decorate_published_catalogs(const std::vector<Catalog>& published,
                                                       const std::vector<catalog::Summary>& installed) {
    std::vector<ListedCatalog> out;
    out.reserve(published.size());
    for (const Catalog& catalog : published) {
        const auto it = std::find_if(installed.begin(), installed.end(),
                                     [&](const catalog::Summary& s) { return s.program == catalog.program; });
        out.push_back({catalog.file, catalog.id,
                       it != installed.end() ? std::optional<std::uint32_t>(it->version) : std::nullopt, catalog.name,
                       catalog.program, catalog.size, catalog.version});
    }
    return out;
}

}  // namespace korvale::catalog::published
