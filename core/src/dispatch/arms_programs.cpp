// Award programs and their catalogs.
#include "dispatch/arms_programs.hpp"

namespace korvale::dispatch {


using session::open_joined_store;

programs::Report arm(Session& session, requests::EvaluateProgram&& request) {
    return handlers::evaluate_program(session, request);
}

UntypedReply arm(Session& session, requests::CompletionEntries&& request) {
    return UntypedReply{handlers::completion_entries(session, request)};
}

programs::NotesScan arm(Session& session, requests::ScanNotes&& request) {
    store::Store store = open_joined_store(session);
    return handlers::scan_notes(store, request);
}

handlers::NotesWritten arm(Session& session, requests::ApplyNotes&& request) {
    store::Store store = open_joined_store(session);
    return handlers::apply_notes(store, request);
}

UntypedReply arm(Session& session, requests::Programs&&) {
    store::Store store = open_joined_store(session);
    return UntypedReply{handlers::programs_list(store)};
}

handlers::SignedProgramReply arm(Session& session, requests::SignProgram&& request) {
    store::Store store = open_joined_store(session);
    return handlers::sign_program(store, request);
}

programs::Report arm(Session& session, requests::PreviewProgram&& request) {
    return handlers::preview_program(session, request);
}

programs::Program arm(Session& session, requests::InstallProgram&& request) {
    store::Store store = open_joined_store(session);
    return handlers::install_program(store, request);
}

handlers::Snapshot arm(Session& session, requests::RemoveProgram&& request) {
    return then_snapshot(session, [&] {
        store::Store store = open_joined_store(session);
        handlers::remove_program(store, request);
    });
}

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

handlers::Snapshot arm(Session& session, requests::RemoveCatalog&& request) {
    return then_snapshot(session, [&] {
        store::Store store = open_joined_store(session);
        handlers::remove_catalog(store, request);
    });
}

handlers::PublishedIndexReply arm(Session& session, requests::PublishedPrograms&& request) {
    return handlers::published_programs(session, request);
}

programs::Program arm(Session& session, requests::AddPublishedProgram&& request) {
    return handlers::add_published_program(session, request);
}

handlers::InstalledCatalog arm(Session& session, requests::AddPublishedCatalog&& request) {
    return handlers::add_published_catalog(session, request);
}

void add_programs_arms(ArmTable& table) {
    table.set<requests::Programs>(arm);
    table.set<requests::SignProgram>(arm);
    table.set<requests::PreviewProgram>(arm);
    table.set<requests::InstallProgram>(arm);
    table.set<requests::RemoveProgram>(arm);
    table.set<requests::SetProgramActive>(arm);
    table.set<requests::Catalogs>(arm);
    table.set<requests::InstallCatalog>(arm);
    table.set<requests::RemoveCatalog>(arm);
    table.set<requests::PublishedPrograms>(arm);
    table.set<requests::AddPublishedProgram>(arm);
    table.set<requests::AddPublishedCatalog>(arm);
    table.set<requests::EvaluateProgram>(arm);
    table.set<requests::CompletionEntries>(arm);
    table.set<requests::ScanNotes>(arm);
    table.set<requests::ApplyNotes>(arm);
}

}  // namespace korvale::dispatch
