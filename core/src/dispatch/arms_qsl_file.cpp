// QSL files between operators: the proposed name, the two exports that the
// shell's save dialogs run, previewing and accepting a received file, and
// the view of peer confirmation they feed.
#include "dispatch/arms.hpp"
#include "handlers/services/peers_view.hpp"
#include "handlers/services/qsl_files.hpp"

namespace korvale::dispatch {
namespace {

json::Value qsl_file_name(Session& session, requests::QslFileName&& request) {
    return json::Value(handlers::handle_qsl_file_name(session, request));
}
json::Value export_qsl(Session& session, requests::ExportQsl&& request) {
    return json::Value(handlers::handle_export_qsl(session, request));
}
json::Value export_qsl_folder(Session& session, requests::ExportQslFolder&& request) {
    return json::to_value(handlers::handle_export_qsl_folder(session, request));
}
json::Value preview_qsl(Session& session, requests::PreviewQsl&& request) {
    return json::to_value(handlers::handle_preview_qsl(session, request));
}
json::Value accept_qsl(Session& session, requests::AcceptQsl&& request) {
    return json::to_value(handlers::handle_accept_qsl(session, request));
}
json::Value peers(Session& session, requests::Peers&&) { return json::to_value(handlers::handle_peers(session)); }

}  // namespace

void add_qsl_file_arms(ArmTable& table) {
    using namespace requests;
    table.set<QslFileName, &qsl_file_name>();
    table.set<ExportQsl, &export_qsl>();
    table.set<ExportQslFolder, &export_qsl_folder>();
    table.set<PreviewQsl, &preview_qsl>();
    table.set<AcceptQsl, &accept_qsl>();
    table.set<Peers, &peers>();
}

}  // namespace korvale::dispatch
