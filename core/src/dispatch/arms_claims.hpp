#pragma once
// The arms of claims, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/services/claims.hpp"

namespace korvale::dispatch {

handlers::Snapshot arm(Session& session, requests::LinkPeer&& request);
handlers::Snapshot arm(Session& session, requests::IssueClaim&& request);
std::string arm(Session& session, requests::ExportClaim&& request);
handlers::Snapshot arm(Session& session, requests::ImportClaim&& request);
handlers::Snapshot arm(Session& session, requests::ConfirmMatch&& request);

}  // namespace korvale::dispatch
