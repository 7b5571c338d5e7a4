// Award programs and their catalogs.
#include "dispatch/arms.hpp"
#include "handlers/programs/catalogs.hpp"
#include "handlers/programs/evaluate.hpp"
#include "handlers/programs/library.hpp"

namespace korvale::dispatch {

namespace {

using session::open_joined_store;

json::Value evaluate_program(Session& session, requests::EvaluateProgram&& request) {
    return handlers::evaluate_program(session, request);
}

json::Value completion_entries(Session& session, requests::CompletionEntries&& request) {
    return handlers::completion_entries(session, request);
}

json::Value scan_notes(Session& session, requests::ScanNotes&& request) {
    store::Store store = open_joined_store(session);
    return handlers::scan_notes(store, request);
}

json::Value apply_notes(Session& session, requests::ApplyNotes&& request) {
    store::Store store = open_joined_store(session);
    return handlers::apply_notes(store, request);
}

json::Value programs_arm(Session& session, requests::Programs&&) {
    store::Store store = open_joined_store(session);
    return handlers::programs_list(store);
}

json::Value sign_program(Session& session, requests::SignProgram&& request) {
    store::Store store = open_joined_store(session);
    return handlers::sign_program(store, request);
}

json::Value preview_program(Session& session, requests::PreviewProgram&& request) {
    return handlers::preview_program(session, request);
}

json::Value install_program(Session& session, requests::InstallProgram&& request) {
    store::Store store = open_joined_store(session);
    return json::to_value(handlers::install_program(store, request));
}

json::Value remove_program(Session& session, requests::RemoveProgram&& request) {
    return then_snapshot(session, [&] {
        store::Store store = open_joined_store(session);
        handlers::remove_program(store, request);
    });
}

json::Value set_program_active(Session& session, requests::SetProgramActive&& request) {
    store::Store store = open_joined_store(session);
    return json::to_value(handlers::set_program_active(store, request));
}

json::Value catalogs(Session& session, requests::Catalogs&&) {
    store::Store store = open_joined_store(session);
    return handlers::catalogs(store);
}

json::Value install_catalog(Session& session, requests::InstallCatalog&& request) {
    store::Store store = open_joined_store(session);
    return handlers::install_catalog(store, request);
}

json::Value remove_catalog(Session& session, requests::RemoveCatalog&& request) {
    return then_snapshot(session, [&] {
        store::Store store = open_joined_store(session);
        handlers::remove_catalog(store, request);
    });
}

json::Value published_programs(Session& session, requests::PublishedPrograms&& request) {
    return handlers::published_programs(session, request);
}

json::Value add_published_program(Session& session, requests::AddPublishedProgram&& request) {
    return handlers::add_published_program(session, request);
}

json::Value add_published_catalog(Session& session, requests::AddPublishedCatalog&& request) {
    return handlers::add_published_catalog(session, request);
}

constexpr ArmTable programs_arms() {
    ArmTable table;
    table.set<requests::Programs, programs_arm>();
    table.set<requests::SignProgram, sign_program>();
    table.set<requests::PreviewProgram, preview_program>();
    table.set<requests::InstallProgram, install_program>();
    table.set<requests::RemoveProgram, remove_program>();
    table.set<requests::SetProgramActive, set_program_active>();
    table.set<requests::Catalogs, catalogs>();
    table.set<requests::InstallCatalog, install_catalog>();
    table.set<requests::RemoveCatalog, remove_catalog>();
    table.set<requests::PublishedPrograms, published_programs>();
    table.set<requests::AddPublishedProgram, add_published_program>();
    table.set<requests::AddPublishedCatalog, add_published_catalog>();
    table.set<requests::EvaluateProgram, evaluate_program>();
    table.set<requests::CompletionEntries, completion_entries>();
    table.set<requests::ScanNotes, scan_notes>();
    table.set<requests::ApplyNotes, apply_notes>();
    return table;
}

}  // namespace

static_assert(programs_arms().fills(requests::Area::programs), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::programs>(ArmTable& table) {
    table.add(programs_arms());
}

}  // namespace korvale::dispatch
