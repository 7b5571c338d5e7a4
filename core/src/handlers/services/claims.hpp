#pragma once
// Peer confirmation between two operators: linking the other operator's
// identity, issuing, exporting and importing claims, and confirming a
// matched pair. Pasted and typed texts are trimmed here; what the records
// must hold is the claim module's to say.
#include <string>

#include "requests/services.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

void handle_link_peer(session::Session& session, const requests::LinkPeer& request);
// Refused in a listener's logbook before anything is built.
void handle_issue_claim(session::Session& session, const requests::IssueClaim& request);
// The claim's envelope as two-space indented JSON text.
std::string handle_export_claim(session::Session& session, const requests::ExportClaim& request);
// A text that is no claim envelope is refused before the store is opened.
void handle_import_claim(session::Session& session, const requests::ImportClaim& request);
void handle_confirm_match(session::Session& session, const requests::ConfirmMatch& request);

}  // namespace korvale::handlers
