// Peer confirmation between operators: links, claims and match proofs.
// Every change answers the snapshot taken after it.
#include "dispatch/arms.hpp"
#include "handlers/services/claims.hpp"

namespace korvale::dispatch {
namespace {

json::Value link_peer(Session& session, requests::LinkPeer&& request) {
    return then_snapshot(session, [&] { handlers::handle_link_peer(session, request); });
}
json::Value issue_claim(Session& session, requests::IssueClaim&& request) {
    return then_snapshot(session, [&] { handlers::handle_issue_claim(session, request); });
}
json::Value export_claim(Session& session, requests::ExportClaim&& request) {
    return json::Value(handlers::handle_export_claim(session, request));
}
json::Value import_claim(Session& session, requests::ImportClaim&& request) {
    return then_snapshot(session, [&] { handlers::handle_import_claim(session, request); });
}
json::Value confirm_match(Session& session, requests::ConfirmMatch&& request) {
    return then_snapshot(session, [&] { handlers::handle_confirm_match(session, request); });
}

}  // namespace

void add_claims_arms(ArmTable& table) {
    using namespace requests;
    table.set<LinkPeer, &link_peer>();
    table.set<IssueClaim, &issue_claim>();
    table.set<ExportClaim, &export_claim>();
    table.set<ImportClaim, &import_claim>();
    table.set<ConfirmMatch, &confirm_match>();
}

}  // namespace korvale::dispatch
