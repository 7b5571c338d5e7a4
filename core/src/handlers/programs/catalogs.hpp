#pragma once
// The requests of a logbook's reference catalogs and of the published
// folder: list, install and remove catalogs; the published index with what
// is installed beside it; published programs and catalogs installed by name.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog.hpp"
#include "catalog/published.hpp"
#include "json/json.hpp"
#include "programs/program.hpp"
#include "requests/programs.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// A catalog just installed.
struct InstalledCatalog {
    std::string program;
    std::string name;
    std::uint64_t entries = 0;
};

// The published folder's programs and catalogs, each with what is
// installed beside it.
struct PublishedIndexReply {
    std::vector<catalog::published::ListedProgram> programs;
    std::vector<catalog::published::ListedCatalog> catalogs;
};

constexpr auto json_record(json::type_t<InstalledCatalog>) {
    using R = InstalledCatalog;
    return json::record<R>("InstalledCatalog", json::field("program", &R::program), json::field("name", &R::name),
                           json::field("entries", &R::entries));
}
constexpr auto json_record(json::type_t<PublishedIndexReply>) {
    using R = PublishedIndexReply;
    return json::record<R>("PublishedIndexReply", json::field("programs", &R::programs),
                           json::field("catalogs", &R::catalogs));
}

std::vector<catalog::Summary> catalogs(store::Store& store);
// {program, name, entries} of the installed catalog.
InstalledCatalog install_catalog(store::Store& store, const requests::InstallCatalog& request);
void remove_catalog(store::Store& store, const requests::RemoveCatalog& request);

// A background request while the update check is off answers empty lists
// without reaching the site.
PublishedIndexReply published_programs(session::Session& session, const requests::PublishedPrograms& request);
// Each downloads first and opens the store only afterwards.
programs::Program add_published_program(session::Session& session, const requests::AddPublishedProgram& request);
InstalledCatalog add_published_catalog(session::Session& session, const requests::AddPublishedCatalog& request);

}  // namespace korvale::handlers

KORVALE_JSON_EXTERN_VALUE(korvale::handlers::InstalledCatalog)
KORVALE_JSON_EXTERN_VALUE(korvale::handlers::PublishedIndexReply)
