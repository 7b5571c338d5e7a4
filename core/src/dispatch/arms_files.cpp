// The arms that read log files in and write them out: ADIF import and
// export, the export's file name, contest sessions, Cabrillo logs and export
// packages.
#include "cabrillo/json.hpp"
#include "dispatch/arms.hpp"
#include "handlers/files/export_packages.hpp"
#include "handlers/files/exports.hpp"
#include "handlers/files/import.hpp"

namespace korvale::dispatch {
namespace {

json::Value import_adif(Session& session, requests::ImportAdif&& request) {
    return json::to_value(handlers::import_adif(session, request));
}

json::Value export_adif(Session& session, requests::ExportAdif&& request) {
    return json::to_value(handlers::export_adif(session, request));
}

json::Value adif_file_name(Session& session, requests::AdifFileName&& request) {
    return json::Value(handlers::adif_file_name(session, request));
}

json::Value contest_sessions(Session& session, requests::ContestSessions&&) {
    return json::to_value(handlers::contest_sessions(session));
}

json::Value cabrillo(Session& session, requests::Cabrillo&& request) {
    return json::to_value(handlers::cabrillo_log(session, request));
}

json::Value prepare_export(Session& session, requests::PrepareExport&& request) {
    return json::to_value(handlers::prepare_export(session, request));
}

json::Value publish_export(Session& session, requests::PublishExport&& request) {
    return json::to_value(handlers::publish_export(session, request));
}

constexpr ArmTable files_arms() {
    ArmTable table;
    table.set<requests::ImportAdif, &import_adif>();
    table.set<requests::ExportAdif, &export_adif>();
    table.set<requests::AdifFileName, &adif_file_name>();
    table.set<requests::ContestSessions, &contest_sessions>();
    table.set<requests::Cabrillo, &cabrillo>();
    table.set<requests::PrepareExport, &prepare_export>();
    table.set<requests::PublishExport, &publish_export>();
    return table;
}

}  // namespace

static_assert(files_arms().fills(requests::Area::files), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::files>(ArmTable& table) {
    table.add(files_arms());
}

}  // namespace korvale::dispatch
