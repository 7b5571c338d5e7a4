#pragma once
// The backup step of one logbook, the backup pass over the open logbooks,
// and the backup status view.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/check.hpp"
#include "backup/kit.hpp"
#include "backup/records.hpp"
#include "base/secret.hpp"
#include "base/time.hpp"
#include "json/json.hpp"
#include "logbooks/registry.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

using logbooks::BackupMode;

// The session, then the registry's other open logbooks, each once.
std::vector<std::shared_ptr<session::Session>> open_logbook_sessions(session::Session& session);

// The new record of one logbook, or none when it takes no part (no store,
// not joined, unreadable). A failure of the backup itself is kept in the
// record's error, never thrown.
std::optional<backup::Record> back_up_logbook(session::Session& session, const std::optional<std::string>& folder,
                                              const std::optional<backup::Record>& previous, BackupMode mode,
                                              const Clock& clock = system_clock());

// One pass under the backup lock: reads backup.json, backs up each logbook
// in order, writes backup.json. A forced pass without a folder fails with
// "Choose the backup folder first.".
void back_up_logbooks(const std::filesystem::path& data_folder,
                      const std::vector<std::shared_ptr<session::Session>>& sessions, BackupMode mode,
                      const Clock& clock = system_clock());
// At start, under the backup lock: what backups that died (in an earlier
// run, or in another process on the same data folder) left in these
// logbooks' folders, each known by its own record, and the pruning they
// missed (this device's folders only).
void clear_backup_leftovers_of(const std::filesystem::path& data_folder,
                               const std::vector<std::shared_ptr<session::Session>>& sessions);

struct LogbookBackupStatus {
    Uuid collection;
    std::string name;
    std::optional<std::int64_t> at;
    std::uint64_t contacts = 0;
    std::optional<std::string> file;
    std::optional<std::string> error;
    bool holds_key = false;
    bool kit = false;
    bool operator==(const LogbookBackupStatus&) const = default;
};

struct BackupStatus {
    std::optional<std::string> folder;
    std::vector<LogbookBackupStatus> logbooks;
    bool operator==(const BackupStatus&) const = default;
};

constexpr auto json_record(json::type_t<LogbookBackupStatus>) {
    using S = LogbookBackupStatus;
    return json::record<S>(
        "LogbookBackupStatus", json::field("collection", &S::collection), json::field("name", &S::name),
        json::optional("at", &S::at), json::field("contacts", &S::contacts), json::optional("file", &S::file),
        json::optional("error", &S::error), json::field("holds_key", &S::holds_key), json::field("kit", &S::kit));
}
constexpr auto json_record(json::type_t<BackupStatus>) {
    return json::record<BackupStatus>("BackupStatus", json::optional("folder", &BackupStatus::folder),
                                      json::field("logbooks", &BackupStatus::logbooks));
}

// The folder and, for every open logbook that joined a collection (this
// session's first), its last backup (the newest that exists beside the
// recorded one, which a later pruning may have removed), whether this device holds the
// authority key and whether a recovery kit was made.
BackupStatus backup_status(session::Session& session);

// The open logbook of the collection: the first candidate whose collection
// equals it.
std::shared_ptr<session::Session> check_backup_logbook(const std::vector<std::shared_ptr<session::Session>>& candidates,
                                                       const Uuid& collection);

// The requests. export_recovery seals the authority secret this device
// holds into a new kit file and records the time in meta recovery_kit_at;
// both it and inspect_recovery answer the kit's header.
backup::KitHeader export_recovery(session::Session& session, const std::string& path, const SecretBytes& passphrase,
                                  const Clock& clock = system_clock());
backup::KitHeader inspect_recovery(const std::string& path);
// Makes this session's logbook again from a recovery kit: the kit is read
// and opened with the passphrase first, so nothing is written for a wrong
// passphrase or an altered kit. Without a backup the logbook starts empty;
// with one (its .korvale file, or the ADIF file beside it) the backup is
// verified against the kit's collection and authority and the logbook is
// rebuilt from its bundle. Either way this device (named by the trimmed
// name) holds the collection's authority again, its secrets in the
// session's secure storage.
void restore_recovery(session::Session& session, const std::string& path, const SecretBytes& passphrase,
                      std::string_view name, const std::optional<std::string>& backup);
BackupStatus set_backup_folder(session::Session& session, const std::optional<std::string>& folder);
BackupStatus back_up_now(session::Session& session);
// The full check of the logbook's newest existing backup beside the one
// recorded.
backup::CheckReport check_backup(session::Session& session, const Uuid& collection);
std::vector<backup::FoundBackup> find_backups(const std::string& folder);

}  // namespace korvale::handlers
