#pragma once
// The requests of a logbook's reference catalogs and of the published
// folder: list, install and remove catalogs; the published index with what
// is installed beside it; published programs and catalogs installed by name.
#include "json/value.hpp"
#include "requests/programs.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

json::Value catalogs(store::Store& store);
// {program, name, entries} of the installed catalog.
json::Value install_catalog(store::Store& store, const requests::InstallCatalog& request);
void remove_catalog(store::Store& store, const requests::RemoveCatalog& request);

// A background request while the update check is off answers empty lists
// without reaching the site.
json::Value published_programs(session::Session& session, const requests::PublishedPrograms& request);
// Each downloads first and opens the store only afterwards.
json::Value add_published_program(session::Session& session, const requests::AddPublishedProgram& request);
json::Value add_published_catalog(session::Session& session, const requests::AddPublishedCatalog& request);

}  // namespace korvale::handlers
