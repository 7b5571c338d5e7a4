#pragma once
// The arms of files, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "cabrillo/json.hpp"
#include "dispatch/arms.hpp"
#include "handlers/files/import.hpp"
#include "model/export_manifest.hpp"

namespace korvale::dispatch {

handlers::ImportReport arm(Session& session, requests::ImportAdif&& request);
handlers::ImportReport arm(Session& session, requests::ExportAdif&& request);
std::string arm(Session& session, requests::AdifFileName&& request);
std::vector<cabrillo::ContestSession> arm(Session& session, requests::ContestSessions&&);
cabrillo::CabrilloReply arm(Session& session, requests::Cabrillo&& request);
model::Manifest arm(Session& session, requests::PrepareExport&& request);
model::Manifest arm(Session& session, requests::PublishExport&& request);

}  // namespace korvale::dispatch
