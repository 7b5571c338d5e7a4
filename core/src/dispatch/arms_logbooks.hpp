/*
 * Declares the entry points for a logbook's snapshot, naming, recovery kits, backups, rebuilding
 * and update checks. The second parameter's type selects the overload, and it is an rvalue
 * reference, so a caller must move a stored request in. An arm declared void has no value in which
 * to report a failure.
 */
#pragma once
// The arms of logbooks, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "dispatch/snapshot.hpp"
#include "handlers/logbooks/backup.hpp"
#include "handlers/logbooks/update_check.hpp"

namespace korvale::dispatch {

Snapshot arm(Session& session, requests::Snapshot&&);
void arm(Session& session, requests::Init&& request);
void arm(Session& session, requests::RenameLogbook&& request);
void arm(Session& session, requests::RenameDevice&& request);
backup::KitHeader arm(Session& s, requests::ExportRecovery&& r);
// The session is unnamed because inspecting a kit does not use it.
backup::KitHeader arm(Session&, requests::InspectRecovery&& r);
void arm(Session& s, requests::RestoreRecovery&& r);
handlers::BackupStatus arm(Session& s, requests::Backup&&);
handlers::BackupStatus arm(Session& s, requests::SetBackupFolder&& r);
handlers::BackupStatus arm(Session& s, requests::BackUpNow&&);
backup::CheckReport arm(Session& s, requests::CheckBackup&& r);
std::vector<backup::FoundBackup> arm(Session&, requests::FindBackups&& r);
void arm(Session& session, requests::RebuildLog&&);
update::UpdateStatus arm(Session& s, requests::CheckUpdate&& r);
update::UpdateStatus arm(Session& s, requests::SetUpdateCheck&& r);

}  // namespace korvale::dispatch
