#pragma once
// The requests that evaluate an installed program: its report (kept as its
// last result) and the paged completion lists; and the references found in
// contact notes.
#include "json/value.hpp"
#include "programs/catalog_lookup.hpp"
#include "requests/contacts.hpp"
#include "requests/programs.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// The installed catalogs of the logbook, by program name.
programs::CatalogLookup logbook_catalogs(store::Store& store);

json::Value evaluate_program(store::Store& store, const requests::EvaluateProgram& request);
json::Value completion_entries(store::Store& store, const requests::CompletionEntries& request);
json::Value scan_notes(store::Store& store, const requests::ScanNotes& request);
json::Value apply_notes(store::Store& store, const requests::ApplyNotes& request);

}  // namespace korvale::handlers
