#include "handlers/programs/catalogs.hpp"

#include "catalog/installed.hpp"
#include "catalog/published_site.hpp"
#include "handlers/logbook_state.hpp"
#include "handlers/reply_object.hpp"
#include "handlers/web_fetcher.hpp"
#include "programs/install.hpp"

namespace korvale::handlers {

namespace {

json::Value installed_reply(const catalog::Catalog& c) {
    return reply_object({{"program", c.program}, {"name", c.name}, {"entries", c.entries.size()}});
}

}  // namespace

json::Value catalogs(store::Store& store) { return json::to_value(catalog::catalogs(store)); }

json::Value install_catalog(store::Store& store, const requests::InstallCatalog& request) {
    return installed_reply(catalog::install_catalog(store, request.text));
}

void remove_catalog(store::Store& store, const requests::RemoveCatalog& request) {
    catalog::remove_catalog(store, request.program);
}

json::Value published_programs(session::Session& session, const requests::PublishedPrograms& request) {
    store::Store store = session::open_joined_store(session);
    if (request.background && !load_update_state(session).enabled)
        return reply_object({{"programs", json::Value::array()}, {"catalogs", json::Value::array()}});
    const catalog::published::Index index =
        catalog::published::published_programs(*session.slot<WebFetcherSlot>().get());
    std::vector<catalog::published::InstalledProgram> installed;
    for (const programs::Program& p : programs::load_logbook_programs(store))
        installed.push_back({p.rules.id, p.rules.version});
    const std::vector<catalog::Summary> summaries = catalog::catalogs(store);
    return reply_object(
        {{"programs", json::Value::array(catalog::published::decorate_published_programs(index.programs, installed))},
         {"catalogs", json::Value::array(catalog::published::decorate_published_catalogs(index.catalogs, summaries))}});
}

json::Value add_published_program(session::Session& session, const requests::AddPublishedProgram& request) {
    const std::string text =
        catalog::published::add_published_program(*session.slot<WebFetcherSlot>().get(), request.file);
    store::Store store = session::open_joined_store(session);
    return json::to_value(programs::install_program(store, text, ""));
}

json::Value add_published_catalog(session::Session& session, const requests::AddPublishedCatalog& request) {
    const std::string text =
        catalog::published::add_published_catalog(*session.slot<WebFetcherSlot>().get(), request.file);
    store::Store store = session::open_joined_store(session);
    return installed_reply(catalog::install_catalog(store, text));
}

}  // namespace korvale::handlers
