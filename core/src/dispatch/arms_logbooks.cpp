// One logbook's life: its snapshot, creating and naming it, backups and
// recovery kits; and the installation's update check, kept in the data
// folder beside the backups' settings.
#include "dispatch/arms_logbooks.hpp"
#include "handlers/logbooks/backup.hpp"
#include "handlers/logbooks/lifecycle.hpp"
#include "handlers/logbooks/snapshot.hpp"
#include "handlers/logbooks/update_check.hpp"
#include "logbooks/repair.hpp"
#include "store/settings.hpp"

namespace korvale::dispatch {


handlers::Snapshot arm(Session& session, requests::Snapshot&&) { return snapshot_reply(session); }

handlers::Snapshot arm(Session& session, requests::Init&& request) {
    return then_snapshot(session, [&] { handlers::handle_init(session, request); });
}

handlers::Snapshot arm(Session& session, requests::RenameLogbook&& request) {
    return then_snapshot(session, [&] {
        store::Store s = session::open_joined_store(session);
        store::rename_logbook(s, request.name);
    });
}

handlers::Snapshot arm(Session& session, requests::RenameDevice&& request) {
    return then_snapshot(session, [&] {
        store::Store s = session::open_joined_store(session);
        store::rename_device(s, request.name);
    });
}

backup::KitHeader arm(Session& s, requests::ExportRecovery&& r) {
    return handlers::export_recovery(s, r.path, r.passphrase);
}
backup::KitHeader arm(Session&, requests::InspectRecovery&& r) { return handlers::inspect_recovery(r.path); }
handlers::Snapshot arm(Session& s, requests::RestoreRecovery&& r) {
    return then_snapshot(s, [&] { handlers::restore_recovery(s, r.path, r.passphrase, r.name, r.backup); });
}
handlers::BackupStatus arm(Session& s, requests::Backup&&) { return handlers::backup_status(s); }
handlers::BackupStatus arm(Session& s, requests::SetBackupFolder&& r) {
    return handlers::set_backup_folder(s, r.folder);
}
handlers::BackupStatus arm(Session& s, requests::BackUpNow&&) { return handlers::back_up_now(s); }
backup::CheckReport arm(Session& s, requests::CheckBackup&& r) { return handlers::check_backup(s, r.collection); }
std::vector<backup::FoundBackup> arm(Session&, requests::FindBackups&& r) { return handlers::find_backups(r.folder); }
handlers::Snapshot arm(Session& session, requests::RebuildLog&&) {
    return then_snapshot(session, [&] {
        store::Store s = session::open_joined_store(session);
        logbooks::rebuild_log(s);
    });
}

update::UpdateStatus arm(Session& s, requests::CheckUpdate&& r) {
    return handlers::handle_check_update(s, r.now, handlers::update_getter());
}
update::UpdateStatus arm(Session& s, requests::SetUpdateCheck&& r) {
    return handlers::handle_set_update_check(s, r.enabled);
}

namespace {

constexpr ArmTable logbooks_arms() {
    ArmTable table;
    table.set<requests::Snapshot, arm_of<requests::Snapshot>(arm)>();
    table.set<requests::Init, arm_of<requests::Init>(arm)>();
    table.set<requests::RenameLogbook, arm_of<requests::RenameLogbook>(arm)>();
    table.set<requests::RenameDevice, arm_of<requests::RenameDevice>(arm)>();
    table.set<requests::ExportRecovery, arm_of<requests::ExportRecovery>(arm)>();
    table.set<requests::InspectRecovery, arm_of<requests::InspectRecovery>(arm)>();
    table.set<requests::RestoreRecovery, arm_of<requests::RestoreRecovery>(arm)>();
    table.set<requests::Backup, arm_of<requests::Backup>(arm)>();
    table.set<requests::SetBackupFolder, arm_of<requests::SetBackupFolder>(arm)>();
    table.set<requests::BackUpNow, arm_of<requests::BackUpNow>(arm)>();
    table.set<requests::CheckBackup, arm_of<requests::CheckBackup>(arm)>();
    table.set<requests::FindBackups, arm_of<requests::FindBackups>(arm)>();
    table.set<requests::RebuildLog, arm_of<requests::RebuildLog>(arm)>();
    table.set<requests::CheckUpdate, arm_of<requests::CheckUpdate>(arm)>();
    table.set<requests::SetUpdateCheck, arm_of<requests::SetUpdateCheck>(arm)>();
    return table;
}

}  // namespace

handlers::Snapshot snapshot_reply(Session& session) { return handlers::handle_snapshot(session); }

static_assert(logbooks_arms().fills(requests::Area::logbooks), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::logbooks>(ArmTable& table) {
    table.add(logbooks_arms());
}

}  // namespace korvale::dispatch
