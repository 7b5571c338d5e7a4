#pragma once
// The requests that evaluate an installed program: its report (kept as its
// last result) and the paged completion lists; and the references found in
// contact notes.
#include <cstdint>
#include <memory>
#include <string>

#include "contact_cache/contact_cache.hpp"
#include "json/json.hpp"
#include "programs/catalog_lookup.hpp"
#include "programs/notes.hpp"
#include "programs/program.hpp"
#include "programs/report.hpp"
#include "programs/results.hpp"
#include "requests/programs.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// How many contacts the picked notes were written to.
struct NotesWritten {
    std::uint64_t written = 0;
};

constexpr auto json_record(json::type_t<NotesWritten>) {
    return json::record<NotesWritten>("NotesWritten", json::field("written", &NotesWritten::written));
}

// The installed catalogs of the logbook, by program name.
programs::CatalogLookup logbook_catalogs(store::Store& store);

// Over the contacts of the session's cache; the completion of the
// evaluation is kept there for the completion pages of the same contacts.
json::Written<programs::Report> evaluate_program(session::Session& session, const requests::EvaluateProgram& request);
programs::CompletionPage completion_entries(session::Session& session, const requests::CompletionEntries& request);
// The full report of any program over the same contacts; nothing kept.
programs::Report award_report(session::Session& session, store::Store& store, const programs::Program& program);
// Over the contacts of the session's cache.
programs::NotesScan scan_notes(session::Session& session, const requests::ScanNotes& request);
NotesWritten apply_notes(store::Store& store, const requests::ApplyNotes& request);

}  // namespace korvale::handlers

KORVALE_JSON_EXTERN_VALUE(korvale::handlers::NotesWritten)
