// Peer confirmation between operators: links, claims and match proofs.
// Every change answers the snapshot taken after it.
#include "dispatch/arms_claims.hpp"

namespace korvale::dispatch {

// The lambda holds references to session and request, so then_snapshot has to run it before this
// arm returns.
handlers::Snapshot arm(Session& session, requests::LinkPeer&& request) {
    return then_snapshot(session, [&] { handlers::handle_link_peer(session, request); });
}
handlers::Snapshot arm(Session& session, requests::IssueClaim&& request) {
    return then_snapshot(session, [&] { handlers::handle_issue_claim(session, request); });
}
// An export answers the handler's string itself, with no snapshot.
std::string arm(Session& session, requests::ExportClaim&& request) {
    return handlers::handle_export_claim(session, request);
}
handlers::Snapshot arm(Session& session, requests::ImportClaim&& request) {
    return then_snapshot(session, [&] { handlers::handle_import_claim(session, request); });
}
handlers::Snapshot arm(Session& session, requests::ConfirmMatch&& request) {
    return then_snapshot(session, [&] { handlers::handle_confirm_match(session, request); });
}

// The name arm stands for a whole overload set, and the kind given to set decides which overload
// is taken. A new claims kind therefore needs both its overload and its own line here.
void add_claims_arms(ArmTable& table) {
    using namespace requests;
    table.set<requests::LinkPeer>(arm);
    table.set<requests::IssueClaim>(arm);
    table.set<requests::ExportClaim>(arm);
    table.set<requests::ImportClaim>(arm);
    table.set<requests::ConfirmMatch>(arm);
}

}  // namespace korvale::dispatch
