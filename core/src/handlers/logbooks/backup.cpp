/*
 * Writes backups of the open logbooks, reports on them, and exports or restores recovery kits. A
 * pass takes the backup lock, reads the settings, lets back_up_logbook decide and act for each
 * session, and writes the updated records back. Those records hold the state hash of the last
 * successful backup, which lets a later pass skip an unchanged logbook. The status and check
 * requests start from the same records but prefer a newer backup found on disk.
 */
#include "handlers/logbooks/backup.hpp"

#include <algorithm>

#include "adif/writer.hpp"
#include "backup/kit.hpp"
#include "backup/lock.hpp"
#include "backup/make.hpp"
#include "backup/messages.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "contact_cache/contact_cache.hpp"
#include "logbooks/events.hpp"
#include "logbooks/restore.hpp"
#include "logbooks/store.hpp"
#include "model/view.hpp"
#include "projection/state_buckets.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "sync/section_checks.hpp"

namespace korvale::handlers {

namespace fs = std::filesystem;

namespace {

// Seconds between two backups of a changing logbook when the pass is neither forced nor at exit.
constexpr std::int64_t kPeriodicWait = 3600;

// Decides in order: a forced pass or a logbook without a record writes, an unchanged one does not,
// a changed one writes at exit or after an earlier error, and otherwise once an hour has passed.
// With the last backup at 10:00 and a change at 10:20, a periodic pass at 10:30 skips and one at
// 11:00 writes.
bool should_write(const std::optional<backup::Record>& previous, const std::string& state, BackupMode mode,
                  std::int64_t now) {
    if (mode == BackupMode::forced || !previous) return true;
    // The recorded state is replaced only after a successful write, so equality means this content
    // has already been backed up.
    const bool unchanged = previous->state == state && previous->at.has_value();
    if (unchanged) return false;
    if (mode == BackupMode::at_exit) return true;
    if (previous->error || !previous->at) return true;
    return now - *previous->at >= kPeriodicWait;
}

std::string adif_created(UtcTime t) {
    const Date d = date_of(t);
    // The second modulo keeps times before 1970 in range: -1 gives -1 + 86400 = 86399, which
    // prints as 235959.
    const std::int64_t s = ((t.seconds % 86400) + 86400) % 86400;
    return fmt::format("{:04}{:02}{:02} {:02}{:02}{:02}", d.year, d.month, d.day, s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

std::vector<std::shared_ptr<session::Session>> open_logbook_sessions(session::Session& session) {
    std::vector<std::shared_ptr<session::Session>> out;
    // This pointer shares no ownership, as the session came in by reference. The caller must keep
    // that session alive for as long as the list is used.
    out.push_back(std::shared_ptr<session::Session>(std::shared_ptr<session::Session>{}, &session));
    if (const auto others = session.others()) {
        for (const auto& other : others->sessions()) {
            auto concrete = std::dynamic_pointer_cast<session::Session>(other);
            // The registry may list this session too, and it is already first in the list.
            if (concrete && concrete.get() != &session) out.push_back(std::move(concrete));
        }
    }
    return out;
}

// Works in three stages: hash the logbook's state, decide whether to write, then write and update
// the record. The record starts as a copy of the previous one, so whatever a stage does not reach
// keeps its old value.
std::optional<backup::Record> back_up_logbook(session::Session& session, const std::optional<std::string>& folder,
                                              const std::optional<backup::Record>& previous, BackupMode mode,
                                              const Clock& clock) {
    if (!session.cached_collection()) return std::nullopt;
    std::optional<store::Store> opened;
    std::string state;
    store::Context context;
    // The hash is taken before the contacts are read. A change landing in between that alters the
    // hash therefore differs from the recorded state, and a later pass writes again.
    try {
        opened.emplace(open_joined_store(session));
        context = store::require_context(*opened);
        state = projection::compute_state_hash(opened->connection, context);
    } catch (const Error&) {
        return std::nullopt;
    }
    store::Store& store = *opened;
    const UtcTime now = clock.now();
    backup::Record record = previous.value_or(backup::Record{});
    try {
        record.name = store::logbook_display_name(store.connection);
    } catch (const Error&) {
        record.name.clear();
    }
    // The name is already refreshed here, so a renamed logbook gets its new name in the record
    // even when no backup is due.
    if (!folder || !should_write(previous, state, mode, now.seconds)) return record;

    std::error_code ec;
    // The time, state and file of the last good backup stay in the record. The missing flag tells
    // an absent folder apart from a write that failed.
    if (!fs::is_directory(*folder, ec)) {
        record.error = format(backup::text::kFolderUnavailable, *folder);
        record.missing = true;
        return record;
    }
    try {
        // The pointers gathered below lead into views this cache holds, so it has to stay alive
        // until the contacts are copied.
        const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
        std::vector<const model::Qso*> current;
        for (const auto& view : *cache->contacts)
            if (const model::Qso* q = model::current_qso(*view)) current.push_back(q);
        // Contacts with the same start time keep their order from the cache.
        std::stable_sort(current.begin(), current.end(),
                         [](const model::Qso* a, const model::Qso* b) { return a->start_utc < b->start_utc; });
        std::vector<model::Qso> contacts;
        contacts.reserve(current.size());
        for (const auto* q : current) contacts.push_back(*q);
        const std::string adif = adif::write_adif(contacts, adif_created(now));
        const auto report = backup::write_backup(store, *folder, record.name, adif, contacts.size(), clock);
        // Set only once write_backup has returned. After a failure the old state stays, so the
        // changed logbook still counts as changed and the recorded error makes the next pass try
        // again without waiting the hour.
        record.at = now.seconds;
        record.state = state;
        record.file = report.file;
        record.contacts = report.contacts;
        record.error.reset();
        record.missing = false;
    } catch (const Error& e) {
        record.error = e.full_text();
        record.missing = false;
    }
    return record;
}

// Holds the lock from reading the settings to writing them, so another pass that takes it cannot
// have its records overwritten by stale ones. Without a folder, a pass that is not forced does
// nothing.
void back_up_logbooks(const fs::path& data_folder, const std::vector<std::shared_ptr<session::Session>>& sessions,
                      BackupMode mode, const Clock& clock) {
    const auto lock = backup::lock_backups(data_folder);
    backup::Settings settings = backup::read_backup_settings(data_folder);
    if (!settings.folder) {
        if (mode == BackupMode::forced) throw Error(tr(backup::text::kChooseFolder));
        return;
    }
    for (const auto& session : sessions) {
        const auto collection = session->cached_collection();
        // Records are keyed by collection, so a session that has not joined one has nowhere to
        // keep its record.
        if (!collection) continue;
        std::optional<backup::Record> previous;
        if (const auto it = settings.logbooks.find(*collection); it != settings.logbooks.end()) previous = it->second;
        // No record back means the logbook took no part, and its earlier entry is left as it was.
        if (auto record = back_up_logbook(*session, settings.folder, previous, mode, clock))
            settings.logbooks[*collection] = std::move(*record);
    }
    backup::write_backup_settings(data_folder, settings);
}

// Gathers device and collection ids first, with no lock held, then sweeps under the lock. Both ids
// go to the removal, which keeps it to folders of this device and this collection.
void clear_backup_leftovers_of(const fs::path& data_folder,
                               const std::vector<std::shared_ptr<session::Session>>& sessions) {
    // Without a backup folder there is nothing to sweep, and no store to open.
    if (!backup::read_backup_settings(data_folder).folder) return;
    // The stores are opened before the backup lock is taken: an opening
    // that waits (a first open's steps on another thread) never holds up
    // back_up_now behind it.
    std::vector<std::pair<Uuid, Uuid>> logbooks;  // device, collection
    for (const auto& session : sessions) {
        const auto collection = session->cached_collection();
        if (!collection) continue;
        try {
            store::Store store = open_joined_store(*session);
            logbooks.emplace_back(store::load_identity(store.connection).device.id, *collection);
        } catch (const Error&) {
            // a logbook that cannot open now is swept at its next backup
        }
    }
    if (logbooks.empty()) return;
    const auto lock = backup::lock_backups(data_folder);
    const backup::Settings settings = backup::read_backup_settings(data_folder);
    // The settings are read again because the folder may have been changed or cleared between the
    // first look and taking the lock.
    if (!settings.folder) return;
    for (const auto& [device, collection] : logbooks)
        backup::remove_device_backup_leftovers(*settings.folder, device, {collection});
}


// Combines the stored record of each joined logbook with what lies on disk and in its store. A
// logbook that has never been backed up is still listed, with no time and zero contacts.
BackupStatus backup_status(session::Session& session) {
    const backup::Settings settings = backup::read_backup_settings(session.data_folder());
    BackupStatus status{settings.folder, {}};
    for (const auto& logbook : open_logbook_sessions(session)) {
        const auto collection = logbook->cached_collection();
        if (!collection) continue;
        store::Store store = open_joined_store(*logbook);
        LogbookBackupStatus entry;
        entry.collection = *collection;
        const crypto::PublicIdentity identity = store::load_identity(store.connection);
        if (const auto it = settings.logbooks.find(*collection); it != settings.logbooks.end()) {
            entry.at = it->second.at;
            entry.contacts = it->second.contacts;
            entry.error = it->second.error;
            // The recorded file is the starting point for finding the newest backup. If none is
            // found, the recorded time and contact count stay but no file is reported.
            const auto current = it->second.file
                                     ? backup::current_backup(*it->second.file, *collection, identity.device.id)
                                     : std::nullopt;
            if (current) {
                entry.file = current->file.string();
                entry.at = current->manifest.created_at;
                entry.contacts = current->manifest.contacts;
            }
        }
        entry.name = store::logbook_display_name(store.connection);
        // A copy without its keys holds no authority key to put in a kit.
        entry.holds_key = identity.has_authority && !logbooks::write_blocked_reason(store);
        // Only the presence of the value counts; export_recovery stores it.
        entry.kit = store::load_meta<json::Value>(store.connection, store::meta_key::recovery_kit_at).has_value();
        status.logbooks.push_back(std::move(entry));
    }
    return status;
}

// A candidate that has joined no collection never matches, and the result is null when nothing
// does, so callers must test it.
std::shared_ptr<session::Session> check_backup_logbook(const std::vector<std::shared_ptr<session::Session>>& candidates,
                                                       const Uuid& collection) {
    for (const auto& candidate : candidates)
        if (candidate->cached_collection() == collection) return candidate;
    return nullptr;
}

backup::KitHeader export_recovery(session::Session& session, const std::string& path, const SecretBytes& passphrase,
                                  const Clock& clock) {
    // Fractions are dropped so that the kit and the logbook record the same second.
    const UtcTime now{clock.now().seconds, 0};
    store::Store store = open_joined_store(session);
    const store::Context context = store::require_context(store);
    const store::DeviceSecrets keys = store::check_secure_storage(store);
    // Stops before a file is written: a device without the authority secret has nothing to seal.
    if (!keys.secrets.authority_secret) throw Error(tr(backup::text::kNoAuthorityKey));
    const backup::Kit kit = backup::seal_recovery_kit(context.collection, *keys.secrets.authority_secret, passphrase,
                                                      format_rfc3339_seconds_z(now));
    // The file comes before the note in the logbook, so a failed write never leaves the logbook
    // claiming that a kit exists.
    backup::write_recovery_kit(path, kit);
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    store::put_meta(store.connection, store::meta_key::recovery_kit_at, now.seconds);
    tx.commit();
    return kit.header;
}

backup::KitHeader inspect_recovery(const std::string& path) { return backup::read_recovery_kit(path).header; }

// Opens the kit, then either creates an empty store or rebuilds one from a backup. Both ways use
// the collection id from the kit's header and the secret unsealed from it.
void restore_recovery(session::Session& session, const std::string& path, const SecretBytes& passphrase,
                      std::string_view name, const std::optional<std::string>& backup) {
    const backup::Kit kit = backup::read_recovery_kit(path);
    const logbooks::NewCollection collection{kit.header.collection, backup::open_recovery_kit(kit, passphrase)};
    const std::string_view device_name = text::trim(name);
    if (!backup) {
        logbooks::create_store(session.folder(), device_name, collection, session.store_context());
        return;
    }
    // find_backups lists the .korvale files; a path to the ADIF file names
    // the backup beside it.
    fs::path file(*backup);
    // For example, log.adi becomes log.korvale. The comparison is case-sensitive, and a path with
    // another extension is used as given.
    if (file.extension() == ".adi") file.replace_extension(".korvale");
    // Runs before restore_store, so a bundle that fails the check stops the restore before the
    // session's folder is handed over.
    const store::Bundle bundle =
        backup::read_verified_bundle(file, store::Context{kit.header.collection, kit.header.authority});
    logbooks::restore_store(session.folder(), device_name, collection, bundle, session.store_context(),
                            sync::peer_record_checks());
}

// Stores the folder, then runs a forced pass into it. No folder, or one of only blanks, clears the
// setting; the records of earlier backups stay in the settings.
BackupStatus set_backup_folder(session::Session& session, const std::optional<std::string>& folder) {
    std::optional<std::string> chosen;
    if (folder) {
        std::string trimmed(text::trim(*folder));
        if (!trimmed.empty()) chosen = std::move(trimmed);
    }
    std::error_code ec;
    // Checked before the settings are touched, so a wrong path leaves the former folder in force.
    if (chosen && !fs::is_directory(*chosen, ec)) throw Error(format(backup::text::kNoSuchFolder, *chosen));
    {
        // The inner block releases the lock before the pass below, which takes the same lock
        // itself.
        const fs::path data_folder = session.data_folder();
        const auto lock = backup::lock_backups(data_folder);
        backup::Settings settings = backup::read_backup_settings(data_folder);
        settings.folder = chosen;
        backup::write_backup_settings(data_folder, settings);
    }
    // Forced, because an unchanged logbook would otherwise be skipped and the new folder would
    // stay empty.
    if (chosen) back_up_logbooks(session.data_folder(), open_logbook_sessions(session), BackupMode::forced);
    return backup_status(session);
}

// A logbook whose backup fails does not stop the others; its error shows in the returned status.
BackupStatus back_up_now(session::Session& session) {
    back_up_logbooks(session.data_folder(), open_logbook_sessions(session), BackupMode::forced);
    return backup_status(session);
}

backup::CheckReport check_backup(session::Session& session, const Uuid& collection) {
    const backup::Settings settings = backup::read_backup_settings(session.data_folder());
    const auto it = settings.logbooks.find(collection);
    if (it == settings.logbooks.end() || !it->second.file) throw Error(tr(backup::text::kNoBackupYet));
    const auto logbook = check_backup_logbook(open_logbook_sessions(session), collection);
    // The settings can hold a record for a logbook that is not open now, and the check needs its
    // store for the device id and context.
    if (!logbook) throw Error("unknown logbook");
    store::Store store = open_joined_store(*logbook);
    const auto current =
        backup::current_backup(*it->second.file, collection, store::load_identity(store.connection).device.id);
    // Falls back to the recorded path when no current backup is found, so the check then runs on
    // that file.
    return backup::check_backup_file(current ? current->file : fs::path(*it->second.file),
                                     store::require_context(store));
}

std::vector<backup::FoundBackup> find_backups(const std::string& folder) { return backup::find_backups(folder); }

}  // namespace korvale::handlers
