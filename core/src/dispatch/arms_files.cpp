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

namespace {

constexpr ArmTable files_arms() {
    ArmTable table;
    table.set<requests::ImportAdif, arm_of<requests::ImportAdif>(arm)>();
    table.set<requests::ExportAdif, arm_of<requests::ExportAdif>(arm)>();
    table.set<requests::AdifFileName, arm_of<requests::AdifFileName>(arm)>();
    table.set<requests::ContestSessions, arm_of<requests::ContestSessions>(arm)>();
    table.set<requests::Cabrillo, arm_of<requests::Cabrillo>(arm)>();
    table.set<requests::PrepareExport, arm_of<requests::PrepareExport>(arm)>();
    table.set<requests::PublishExport, arm_of<requests::PublishExport>(arm)>();
    return table;
}

}  // namespace

static_assert(files_arms().fills(requests::Area::files), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::files>(ArmTable& table) {
    table.add(files_arms());
}

}  // namespace korvale::dispatch
