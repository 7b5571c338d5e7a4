/*
 * Serves the catalog requests by passing them to the catalog and program layers and shaping the
 * replies. Requests on installed catalogs use the store they are given, while those that reach the
 * published site take the session, fetch through its slot and open the store themselves. A catalog
 * given as text and a downloaded one end in the same install call and the same short reply.
 */
#include "handlers/programs/catalogs.hpp"

#include "catalog/installed.hpp"
#include "catalog/published_site.hpp"
#include "handlers/fetcher_slot.hpp"
#include "handlers/logbook_state.hpp"
#include "programs/install.hpp"

namespace korvale::handlers {

namespace {

// Carries the number of entries and not the entries themselves.
InstalledCatalog installed_reply(const catalog::Catalog& c) { return {c.program, c.name, c.entries.size()}; }

}  // namespace

std::vector<catalog::Summary> catalogs(store::Store& store) { return catalog::catalogs(store); }

InstalledCatalog install_catalog(store::Store& store, const requests::InstallCatalog& request) {
    return installed_reply(catalog::install_catalog(store, request.text));
}

void remove_catalog(store::Store& store, const requests::RemoveCatalog& request) {
    catalog::remove_catalog(store, request.program);
}

PublishedIndexReply published_programs(session::Session& session, const requests::PublishedPrograms& request) {
    store::Store store = session::open_joined_store(session);
    // The store is already open here, so a logbook that cannot be opened fails even when the
    // answer would be empty. A request that is not a background one goes on to the site whatever
    // the switch says.
    if (request.background && !load_update_state(session).enabled) return {};
    const catalog::published::Index index =
        catalog::published::published_programs(*session.slot<WebFetcherSlot>().get());
    std::vector<catalog::published::InstalledProgram> installed;
    for (const programs::Program& p : programs::load_logbook_programs(store))
        installed.push_back({p.rules.id, p.rules.version});
    const std::vector<catalog::Summary> summaries = catalog::catalogs(store);
    return {catalog::published::decorate_published_programs(index.programs, installed),
            catalog::published::decorate_published_catalogs(index.catalogs, summaries)};
}

programs::Program add_published_program(session::Session& session, const requests::AddPublishedProgram& request) {
    const std::string text =
        catalog::published::add_published_program(*session.slot<WebFetcherSlot>().get(), request.file);
    // Opened only once the text has arrived, so a slow site does not keep the store open.
    store::Store store = session::open_joined_store(session);
    return programs::install_program(store, text, "");
}

InstalledCatalog add_published_catalog(session::Session& session, const requests::AddPublishedCatalog& request) {
    const std::string text =
        catalog::published::add_published_catalog(*session.slot<WebFetcherSlot>().get(), request.file);
    store::Store store = session::open_joined_store(session);
    return installed_reply(catalog::install_catalog(store, text));
}

}  // namespace korvale::handlers

// These lines pair with the extern ones at the end of the header; a reply type added to one list
// belongs in the other.
KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::InstalledCatalog)
KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::PublishedIndexReply)
