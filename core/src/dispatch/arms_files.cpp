// The arms that read log files in and write them out: ADIF import and
// export, the export's file name, contest sessions, Cabrillo logs and export
// packages.
#include "dispatch/arms_files.hpp"
#include "cabrillo/json.hpp"
#include "handlers/files/export_packages.hpp"
#include "handlers/files/exports.hpp"
#include "handlers/files/import.hpp"

namespace korvale::dispatch {

handlers::ImportReport arm(Session& session, requests::ImportAdif&& request) {
    return handlers::import_adif(session, request);
}

handlers::ImportReport arm(Session& session, requests::ExportAdif&& request) {
    return handlers::export_adif(session, request);
}

std::string arm(Session& session, requests::AdifFileName&& request) {
    return handlers::adif_file_name(session, request);
}

std::vector<cabrillo::ContestSession> arm(Session& session, requests::ContestSessions&&) {
    return handlers::contest_sessions(session);
}

cabrillo::CabrilloReply arm(Session& session, requests::Cabrillo&& request) {
    return handlers::cabrillo_log(session, request);
}

model::Manifest arm(Session& session, requests::PrepareExport&& request) {
    return handlers::prepare_export(session, request);
}

model::Manifest arm(Session& session, requests::PublishExport&& request) {
    return handlers::publish_export(session, request);
}

}  // namespace korvale::dispatch
