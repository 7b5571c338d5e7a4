#pragma once
// The requests that evaluate an installed program: its report (kept as its
// last result) and the paged completion lists; and the references found in
// contact notes.
#include "json/value.hpp"
#include "programs/catalog_lookup.hpp"
#include "programs/program.hpp"
#include "programs/report.hpp"
#include "requests/programs.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// The installed catalogs of the logbook, by program name.
programs::CatalogLookup logbook_catalogs(store::Store& store);

// Over the contacts of the session's cache; the completion of the
// evaluation is kept there for the completion pages of the same contacts.
json::Value evaluate_program(session::Session& session, const requests::EvaluateProgram& request);
json::Value completion_entries(session::Session& session, const requests::CompletionEntries& request);
// The full report of any program over the same contacts; nothing kept.
programs::Report award_report(session::Session& session, store::Store& store, const programs::Program& program);
json::Value scan_notes(store::Store& store, const requests::ScanNotes& request);
json::Value apply_notes(store::Store& store, const requests::ApplyNotes& request);

}  // namespace korvale::handlers
