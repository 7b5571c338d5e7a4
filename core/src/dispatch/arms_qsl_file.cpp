// QSL files between operators: the proposed name, the two exports that the
// shell's save dialogs run, previewing and accepting a received file, and
// the view of peer confirmation they feed.
#include "dispatch/arms_qsl_file.hpp"

namespace korvale::dispatch {

std::string arm(Session& session, requests::QslFileName&& request) {
    return handlers::handle_qsl_file_name(session, request);
}
std::string arm(Session& session, requests::ExportQsl&& request) {
    return handlers::handle_export_qsl(session, request);
}
handlers::QslFolderReply arm(Session& session, requests::ExportQslFolder&& request) {
    return handlers::handle_export_qsl_folder(session, request);
}
claim::QslPreview arm(Session& session, requests::PreviewQsl&& request) {
    return handlers::handle_preview_qsl(session, request);
}
std::vector<Uuid> arm(Session& session, requests::AcceptQsl&& request) {
    return handlers::handle_accept_qsl(session, request);
}
handlers::PeersView arm(Session& session, requests::Peers&&) { return handlers::handle_peers(session); }

void add_qsl_file_arms(ArmTable& table) {
    using namespace requests;
    table.set<requests::QslFileName>(arm);
    table.set<requests::ExportQsl>(arm);
    table.set<requests::ExportQslFolder>(arm);
    table.set<requests::PreviewQsl>(arm);
    table.set<requests::AcceptQsl>(arm);
    table.set<requests::Peers>(arm);
}

}  // namespace korvale::dispatch
