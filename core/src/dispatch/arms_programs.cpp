// Award programs and their catalogs.
#include "dispatch/arms_programs.hpp"
#include "handlers/programs/catalogs.hpp"
#include "handlers/programs/evaluate.hpp"
#include "handlers/programs/library.hpp"

namespace korvale::dispatch {


using session::open_joined_store;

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
    store::Store store = open_joined_store(session);
    return handlers::apply_notes(store, request);
}

std::vector<programs::ProgramWithResult> arm(Session& session, requests::Programs&&) {
    store::Store store = open_joined_store(session);
    return handlers::programs_list(session, store);
}

handlers::SignedProgramReply arm(Session& session, requests::SignProgram&& request) {
    store::Store store = open_joined_store(session);
    return handlers::sign_program(store, request);
}

json::Written<programs::Report> arm(Session& session, requests::PreviewProgram&& request) {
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

namespace {

constexpr ArmTable programs_arms() {
    ArmTable table;
    table.set<requests::Programs, arm_of<requests::Programs>(arm)>();
    table.set<requests::SignProgram, arm_of<requests::SignProgram>(arm)>();
    table.set<requests::PreviewProgram, arm_of<requests::PreviewProgram>(arm)>();
    table.set<requests::InstallProgram, arm_of<requests::InstallProgram>(arm)>();
    table.set<requests::RemoveProgram, arm_of<requests::RemoveProgram>(arm)>();
    table.set<requests::SetProgramActive, arm_of<requests::SetProgramActive>(arm)>();
    table.set<requests::Catalogs, arm_of<requests::Catalogs>(arm)>();
    table.set<requests::InstallCatalog, arm_of<requests::InstallCatalog>(arm)>();
    table.set<requests::RemoveCatalog, arm_of<requests::RemoveCatalog>(arm)>();
    table.set<requests::PublishedPrograms, arm_of<requests::PublishedPrograms>(arm)>();
    table.set<requests::AddPublishedProgram, arm_of<requests::AddPublishedProgram>(arm)>();
    table.set<requests::AddPublishedCatalog, arm_of<requests::AddPublishedCatalog>(arm)>();
    table.set<requests::EvaluateProgram, arm_of<requests::EvaluateProgram>(arm)>();
    table.set<requests::CompletionEntries, arm_of<requests::CompletionEntries>(arm)>();
    table.set<requests::ScanNotes, arm_of<requests::ScanNotes>(arm)>();
    table.set<requests::ApplyNotes, arm_of<requests::ApplyNotes>(arm)>();
    return table;
}

}  // namespace

static_assert(programs_arms().fills(requests::Area::programs), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::programs>(ArmTable& table) {
    table.add(programs_arms());
}

}  // namespace korvale::dispatch
