#pragma once
// The requests of a logbook's programs: sign a template, preview and
// install a signed file, list them with their last reports, switch them
// and remove them.
#include "json/value.hpp"
#include "programs/program.hpp"
#include "requests/programs.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// {text: the signed definition, publisher: the author key record or null}.
json::Value sign_program(store::Store& store, const requests::SignProgram& request);
// The file is read before the store is opened; nothing is written.
json::Value preview_program(session::Session& session, const requests::PreviewProgram& request);
programs::Program install_program(store::Store& store, const requests::InstallProgram& request);
json::Value programs_list(store::Store& store);
void remove_program(store::Store& store, const requests::RemoveProgram& request);
programs::Program set_program_active(store::Store& store, const requests::SetProgramActive& request);

}  // namespace korvale::handlers
