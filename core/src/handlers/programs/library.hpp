#pragma once
// The requests of a logbook's programs: sign a template, preview and
// install a signed file, list them with their last reports, switch them
// and remove them.
#include <optional>
#include <string>

#include "json/json.hpp"
#include "programs/program.hpp"
#include "programs/program_list.hpp"
#include "programs/report.hpp"
#include "programs/signing.hpp"
#include "requests/programs.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// A definition signed with the logbook's author key.
struct SignedProgramReply {
    std::string text;
    std::optional<programs::AuthorKey> publisher;
};

constexpr auto json_record(json::type_t<SignedProgramReply>) {
    using R = SignedProgramReply;
    return json::record<R>("SignedProgramReply", json::field("text", &R::text),
                           json::optional("publisher", &R::publisher));
}

// {text: the signed definition, publisher: the author key record or null}.
SignedProgramReply sign_program(store::Store& store, const requests::SignProgram& request);
// The file is read before the store is opened; nothing is written.
json::Written<programs::Report> preview_program(session::Session& session, const requests::PreviewProgram& request);
programs::Program install_program(store::Store& store, const requests::InstallProgram& request);
// Stale against the contacts of the session's cache, as they are evaluated.
std::vector<programs::ProgramWithResult> programs_list(session::Session& session, store::Store& store);
void remove_program(store::Store& store, const requests::RemoveProgram& request);
programs::Program set_program_active(store::Store& store, const requests::SetProgramActive& request);

}  // namespace korvale::handlers

KORVALE_JSON_EXTERN_VALUE(korvale::handlers::SignedProgramReply)
