/*
 * Answers the requests on a logbook's programs, mostly by handing them to the programs module with
 * the caller's store. Preview opens its own store, since it must read the text first, and shares
 * its evaluation with the award report. The list instead works from the session's cached contacts
 * and their credit digest.
 */
#include "handlers/programs/library.hpp"

#include "handlers/award_cache.hpp"
#include "handlers/programs/evaluate.hpp"
#include "programs/install.hpp"
#include "programs/program_list.hpp"
#include "programs/report.hpp"
#include "programs/results.hpp"
#include "programs/signing.hpp"

namespace korvale::handlers {

SignedProgramReply sign_program(store::Store& store, const requests::SignProgram& request) {
    std::string text = programs::sign_program(store, request.text);
    // Read after signing, so the reply shows the author key as signing left it; with no key the
    // publisher is empty.
    return {std::move(text), programs::load_author_key(store.connection)};
}

json::Written<programs::Report> preview_program(session::Session& session, const requests::PreviewProgram& request) {
    const programs::Program program = programs::parse_program_file(request.text, request.station_callsign);
    store::Store store = session::open_joined_store(session);
    return json::Written<programs::Report>(programs::compact_report(award_report(session, store, program)));
}

programs::Program install_program(store::Store& store, const requests::InstallProgram& request) {
    return programs::install_program(store, request.text, request.station_callsign);
}

std::vector<programs::ProgramWithResult> programs_list(session::Session& session, store::Store& store) {
    const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    // The digest is taken from the same cached record that evaluations read, which makes it
    // comparable with the one a report carries.
    return programs::programs_with_results(store, credit_digest_of(session, store, cache));
}

void remove_program(store::Store& store, const requests::RemoveProgram& request) {
    programs::remove_program(store, request.digest, request.station_callsign);
}

programs::Program set_program_active(store::Store& store, const requests::SetProgramActive& request) {
    return programs::set_program_active(store, request.digest, request.station_callsign, request.active);
}

}  // namespace korvale::handlers

KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::SignedProgramReply)
