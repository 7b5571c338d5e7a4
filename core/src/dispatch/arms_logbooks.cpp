// One logbook's life: its snapshot, creating and naming it, backups and
// recovery kits; and the installation's update check, kept in the data
// folder beside the backups' settings.
#include "dispatch/arms_logbooks.hpp"
#include "dispatch/snapshot.hpp"
#include "handlers/logbooks/backup.hpp"
#include "handlers/logbooks/lifecycle.hpp"
#include "handlers/logbooks/update_check.hpp"
#include "logbooks/repair.hpp"
#include "store/settings.hpp"

namespace korvale::dispatch {


// Goes through snapshot_reply, defined at the end of the namespace, so both give the same answer.
Snapshot arm(Session& session, requests::Snapshot&&) { return snapshot_reply(session); }

void arm(Session& session, requests::Init&& request) { handlers::handle_init(session, request); }

// The store is a local of the arm: it stays open through the rename and closes on return, or when
// the rename throws.
void arm(Session& session, requests::RenameLogbook&& request) {
    store::Store s = session::open_joined_store(session);
    store::rename_logbook(s, request.name);
}

void arm(Session& session, requests::RenameDevice&& request) {
    store::Store s = session::open_joined_store(session);
    store::rename_device(s, request.name);
}

backup::KitHeader arm(Session& s, requests::ExportRecovery&& r) {
    return handlers::export_recovery(s, r.path, r.passphrase);
}
// Inspecting takes the path alone, with no session and no passphrase, and answers the same header
// type as exporting a kit.
backup::KitHeader arm(Session&, requests::InspectRecovery&& r) { return handlers::inspect_recovery(r.path); }
// Restoring takes its inputs from the request one by one; the name and the backup go along with
// the path and passphrase.
void arm(Session& s, requests::RestoreRecovery&& r) {
    handlers::restore_recovery(s, r.path, r.passphrase, r.name, r.backup);
}
handlers::BackupStatus arm(Session& s, requests::Backup&&) { return handlers::backup_status(s); }
// Answers the same status type as the plain status request, so a caller can show the result
// without asking again.
handlers::BackupStatus arm(Session& s, requests::SetBackupFolder&& r) {
    return handlers::set_backup_folder(s, r.folder);
}
handlers::BackupStatus arm(Session& s, requests::BackUpNow&&) { return handlers::back_up_now(s); }
backup::CheckReport arm(Session& s, requests::CheckBackup&& r) { return handlers::check_backup(s, r.collection); }
std::vector<backup::FoundBackup> arm(Session&, requests::FindBackups&& r) { return handlers::find_backups(r.folder); }
void arm(Session& session, requests::RebuildLog&&) {
    // The rebuild works on a joined store opened for this request alone.
    store::Store s = session::open_joined_store(session);
    logbooks::rebuild_log(s);
}

update::UpdateStatus arm(Session& s, requests::CheckUpdate&& r) {
    // The time of the check comes from the request and the getter is passed in, so this arm reads
    // no clock itself.
    return handlers::handle_check_update(s, r.now, handlers::update_getter());
}
update::UpdateStatus arm(Session& s, requests::SetUpdateCheck&& r) {
    return handlers::handle_set_update_check(s, r.enabled);
}

Snapshot snapshot_reply(Session& session) { return handle_snapshot(session); }

}  // namespace korvale::dispatch
