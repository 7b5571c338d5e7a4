#include "handlers/programs/evaluate.hpp"

#include "handlers/reply_object.hpp"
#include "programs/notes.hpp"
#include "programs/program.hpp"
#include "programs/results.hpp"

namespace korvale::handlers {

programs::CatalogLookup logbook_catalogs(store::Store&) { return programs::no_catalog; }

json::Value evaluate_program(store::Store& store, const requests::EvaluateProgram& request) {
    const auto list = programs::load_logbook_programs(store);
    const programs::Program& program = programs::installed_program(list, request.digest, request.station_callsign);
    return json::to_value(programs::evaluate_program(store, program, logbook_catalogs(store)));
}

json::Value completion_entries(store::Store& store, const requests::CompletionEntries& request) {
    const auto list = programs::load_logbook_programs(store);
    const programs::Program& program = programs::installed_program(list, request.digest, request.station_callsign);
    return programs::completion_entries(store, program, logbook_catalogs(store), request.missing, request.query,
                                        request.offset, request.limit);
}

json::Value scan_notes(store::Store& store, const requests::ScanNotes& request) {
    return json::to_value(programs::scan_notes(store, request.program, logbook_catalogs(store)));
}

json::Value apply_notes(store::Store& store, const requests::ApplyNotes& request) {
    const std::uint64_t written = programs::apply_notes(store, request.program, request.picks);
    return reply_object({{"written", written}});
}

}  // namespace korvale::handlers
