// Award programs and their catalogs.
#include "dispatch/arms_programs.hpp"
#include "handlers/programs/catalogs.hpp"
#include "handlers/programs/evaluate.hpp"
#include "handlers/programs/library.hpp"

namespace korvale::dispatch {


using session::open_joined_store;

// Evaluation gets the session itself; no store is opened at this level.
json::Written<programs::Report> arm(Session& session, requests::EvaluateProgram&& request) {
    return handlers::evaluate_program(session, request);
}

programs::CompletionPage arm(Session& session, requests::CompletionEntries&& request) {
    return handlers::completion_entries(session, request);
}

programs::NotesScan arm(Session& session, requests::ScanNotes&& request) {
    return handlers::scan_notes(session, request);
}

handlers::NotesWritten arm(Session& session, requests::ApplyNotes&& request) {
    // The handler gets only the store, not the session. The handle is a local, so it closes after
    // the reply has been built.
    store::Store store = open_joined_store(session);
    return handlers::apply_notes(store, request);
}

std::vector<programs::ProgramWithResult> arm(Session& session, requests::Programs&&) {
    store::Store store = open_joined_store(session);
    // The list needs both: the session and a store opened from it, which must stay open until the
    // programs and their results are collected.
    return handlers::programs_list(session, store);
}

handlers::SignedProgramReply arm(Session& session, requests::SignProgram&& request) {
    store::Store store = open_joined_store(session);
    return handlers::sign_program(store, request);
}

// Answers the same type as evaluating a program, so a caller can read a preview and a real report
// with the same code.
json::Written<programs::Report> arm(Session& session, requests::PreviewProgram&& request) {
    return handlers::preview_program(session, request);
}

programs::Program arm(Session& session, requests::InstallProgram&& request) {
    // The store is opened before the handler runs, so if opening throws, no installing is
    // attempted.
    store::Store store = open_joined_store(session);
    return handlers::install_program(store, request);
}

void arm(Session& session, requests::RemoveProgram&& request) {
    store::Store store = open_joined_store(session);
    handlers::remove_program(store, request);
}

// Answers a program rather than nothing, unlike removal, so the caller gets a record back after
// the switch.
programs::Program arm(Session& session, requests::SetProgramActive&& request) {
    store::Store store = open_joined_store(session);
    return handlers::set_program_active(store, request);
}

std::vector<catalog::Summary> arm(Session& session, requests::Catalogs&&) {
    store::Store store = open_joined_store(session);
    return handlers::catalogs(store);
}

handlers::InstalledCatalog arm(Session& session, requests::InstallCatalog&& request) {
    store::Store store = open_joined_store(session);
    return handlers::install_catalog(store, request);
}

// Has no reply value; a normal return is all that the caller sees of a removal.
void arm(Session& session, requests::RemoveCatalog&& request) {
    store::Store store = open_joined_store(session);
    handlers::remove_catalog(store, request);
}

handlers::PublishedIndexReply arm(Session& session, requests::PublishedPrograms&& request) {
    return handlers::published_programs(session, request);
}

// Published programs are added through the session, whereas installing one from a request is given
// an open store. Both answer a Program.
programs::Program arm(Session& session, requests::AddPublishedProgram&& request) {
    return handlers::add_published_program(session, request);
}

// Answers the same record as InstallCatalog, so a caller can handle both ways of adding a catalog
// alike.
handlers::InstalledCatalog arm(Session& session, requests::AddPublishedCatalog&& request) {
    return handlers::add_published_catalog(session, request);
}

}  // namespace korvale::dispatch
