#pragma once
// The arms of qsl file, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/services/peers_view.hpp"
#include "handlers/services/qsl_files.hpp"

namespace korvale::dispatch {

std::string arm(Session& session, requests::QslFileName&& request);
std::string arm(Session& session, requests::ExportQsl&& request);
handlers::QslFolderReply arm(Session& session, requests::ExportQslFolder&& request);
claim::QslPreview arm(Session& session, requests::PreviewQsl&& request);
std::vector<Uuid> arm(Session& session, requests::AcceptQsl&& request);
handlers::PeersView arm(Session& session, requests::Peers&&);

}  // namespace korvale::dispatch
