// Award programs and their catalogs.
#include "dispatch/arms.hpp"
#include "handlers/programs/evaluate.hpp"

namespace korvale::dispatch {

namespace {

using session::open_joined_store;

json::Value evaluate_program(Session& session, requests::EvaluateProgram&& request) {
    store::Store store = open_joined_store(session);
    return handlers::evaluate_program(store, request);
}

json::Value completion_entries(Session& session, requests::CompletionEntries&& request) {
    store::Store store = open_joined_store(session);
    return handlers::completion_entries(store, request);
}

json::Value scan_notes(Session& session, requests::ScanNotes&& request) {
    store::Store store = open_joined_store(session);
    return handlers::scan_notes(store, request);
}

json::Value apply_notes(Session& session, requests::ApplyNotes&& request) {
    store::Store store = open_joined_store(session);
    return handlers::apply_notes(store, request);
}

}  // namespace

void add_programs_arms(ArmTable& table) {
    table.set<requests::EvaluateProgram, evaluate_program>();
    table.set<requests::CompletionEntries, completion_entries>();
    table.set<requests::ScanNotes, scan_notes>();
    table.set<requests::ApplyNotes, apply_notes>();
}

}  // namespace korvale::dispatch
