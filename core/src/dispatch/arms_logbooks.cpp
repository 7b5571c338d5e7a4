// One logbook's life: its snapshot, creating and naming it, backups and
// recovery kits; and the installation's update check, kept in the data
// folder beside the backups' settings.
#include "dispatch/arms.hpp"
#include "handlers/logbooks/backup.hpp"
#include "handlers/logbooks/lifecycle.hpp"
#include "handlers/logbooks/snapshot.hpp"
#include "handlers/logbooks/update_check.hpp"
#include "logbooks/repair.hpp"
#include "store/settings.hpp"

namespace korvale::dispatch {

namespace {

json::Value snapshot_arm(Session& session, requests::Snapshot&&) { return snapshot_reply(session); }

json::Value init(Session& session, requests::Init&& request) {
    return then_snapshot(session, [&] { handlers::handle_init(session, request); });
}

json::Value rename_logbook(Session& session, requests::RenameLogbook&& request) {
    return then_snapshot(session, [&] {
        store::Store s = session::open_joined_store(session);
        store::rename_logbook(s, request.name);
    });
}

json::Value rename_device(Session& session, requests::RenameDevice&& request) {
    return then_snapshot(session, [&] {
        store::Store s = session::open_joined_store(session);
        store::rename_device(s, request.name);
    });
}

json::Value export_recovery(Session& s, requests::ExportRecovery&& r) {
    return handlers::export_recovery(s, r.path, r.passphrase);
}
json::Value inspect_recovery(Session&, requests::InspectRecovery&& r) { return handlers::inspect_recovery(r.path); }
json::Value restore_recovery(Session& s, requests::RestoreRecovery&& r) {
    return then_snapshot(s, [&] { handlers::restore_recovery(s, r.path, r.passphrase, r.name, r.backup); });
}
json::Value backup(Session& s, requests::Backup&&) { return json::to_value(handlers::backup_status(s)); }
json::Value set_backup_folder(Session& s, requests::SetBackupFolder&& r) {
    return json::to_value(handlers::set_backup_folder(s, r.folder));
}
json::Value back_up_now(Session& s, requests::BackUpNow&&) { return json::to_value(handlers::back_up_now(s)); }
json::Value check_backup(Session& s, requests::CheckBackup&& r) {
    return json::to_value(handlers::check_backup(s, r.collection));
}
json::Value find_backups(Session&, requests::FindBackups&& r) {
    return json::to_value(handlers::find_backups(r.folder));
}
json::Value rebuild_log(Session& session, requests::RebuildLog&&) {
    return then_snapshot(session, [&] {
        store::Store s = session::open_joined_store(session);
        logbooks::rebuild_log(s);
    });
}

json::Value check_update(Session& s, requests::CheckUpdate&& r) {
    return json::to_value(handlers::handle_check_update(s, r.now, handlers::update_getter()));
}
json::Value set_update_check(Session& s, requests::SetUpdateCheck&& r) {
    return json::to_value(handlers::handle_set_update_check(s, r.enabled));
}

constexpr ArmTable logbooks_arms() {
    ArmTable table;
    table.set<requests::Snapshot, &snapshot_arm>();
    table.set<requests::Init, &init>();
    table.set<requests::RenameLogbook, &rename_logbook>();
    table.set<requests::RenameDevice, &rename_device>();
    table.set<requests::ExportRecovery, &export_recovery>();
    table.set<requests::InspectRecovery, &inspect_recovery>();
    table.set<requests::RestoreRecovery, &restore_recovery>();
    table.set<requests::Backup, &backup>();
    table.set<requests::SetBackupFolder, &set_backup_folder>();
    table.set<requests::BackUpNow, &back_up_now>();
    table.set<requests::CheckBackup, &check_backup>();
    table.set<requests::FindBackups, &find_backups>();
    table.set<requests::RebuildLog, &rebuild_log>();
    table.set<requests::CheckUpdate, &check_update>();
    table.set<requests::SetUpdateCheck, &set_update_check>();
    return table;
}

}  // namespace

json::Value snapshot_reply(Session& session) { return handlers::snapshot_to_value(handlers::handle_snapshot(session)); }

static_assert(logbooks_arms().fills(requests::Area::logbooks), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::logbooks>(ArmTable& table) {
    table.add(logbooks_arms());
}

}  // namespace korvale::dispatch
