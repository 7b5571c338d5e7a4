/*
 * Makes a backup by verifying and exporting the store, writing two files through temporary names,
 * checking them on disk, and only then deleting older ones. The time in a file's name ties the
 * code together: backup_stem writes it, is_backup_stem recognises its shape, own_manifest compares
 * it with the manifest, and own_backups sorts by it, so its format must change in all of them at
 * once. Pruning and both lookups decide through own_manifest which files count. Files of an
 * attempt still under way are kept out of the listing by the stems of live attempts.
 */
#include "backup/make.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "backup/attempt.hpp"
#include "backup/messages.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/hash.hpp"
#include "network/relay_url.hpp"
#include "projection/feed.hpp"
#include "projection/rebuild.hpp"
#include "store/authorize.hpp"
#include "store/bundle.hpp"
#include "store/export.hpp"
#include "store/settings.hpp"

namespace korvale::backup {

namespace fs = std::filesystem;

namespace {

constexpr int kTemporaryNameTries = 16;
constexpr std::string_view kNameAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// The writer and is_partial_name share these constants; after a change, files left under the
// former pattern would no longer be recognised.
constexpr std::string_view kPartialPrefix = ".korvale-";
constexpr std::string_view kPartialSuffix = ".partial";
constexpr std::size_t kPartialRandomLength = 6;

// The id comes last because remove_device_backup_leftovers finds folders by their "--<id>" ending,
// which stays the same when a device or logbook is renamed.
std::string folder_part(std::string_view name, const Uuid& id) {
    std::string part = fmt::format("{}--{}", network::safe_file_name(name), id.to_string());
    if (!files::is_safe_component(part)) throw Error("unsafe backup folder name");
    return part;
}

Error folder_error(const fs::path& folder) { return Error(format(text::kFolderUnavailable, folder.string())); }
Error folder_error(const fs::path& folder, const Error& cause) {
    return Error(format(text::kFolderUnavailable, folder.string()), cause);
}

// "2024-05-01 10-00-00": the second a backup's name begins with.
std::string stem_seconds(std::int64_t seconds) {
    const Date d = date_of(UtcTime{seconds, 0});
    // The remainder of a negative number is negative in C++, so a day is added and the remainder
    // taken again: -1 gives 86399, which prints as 23-59-59 and agrees with a date in 1969.
    const std::int64_t day_seconds = ((seconds % 86400) + 86400) % 86400;
    return fmt::format("{:04}-{:02}-{:02} {:02}-{:02}-{:02}", d.year, d.month, d.day, day_seconds / 3600,
                       day_seconds / 60 % 60, day_seconds % 60);
}

// A backup korvale wrote for this collection and device: named as
// backup_stem names it, for the second its manifest was made in. A copy the
// operator saved or renamed in the folder carries the same manifest under a
// name of their own, and is theirs to keep; counted among the backups, it
// would be pruned, or push korvale's own out of the three kept.
std::optional<Manifest> own_manifest(const fs::path& file, const Uuid& collection, const Uuid& device) {
    std::error_code ec;
    const std::string stem = file.stem().string();
    // The name and file type are tested before the file is opened. A missing file or a symbolic
    // link is not a regular file here and ends as no backup, which current_backup relies on.
    if (file.extension() != ".korvale" || !is_backup_stem(stem) ||
        fs::symlink_status(file, ec).type() != fs::file_type::regular)
        return std::nullopt;
    auto entry = read_backup_dir_entry(file);
    if (!entry || entry->body.collection != collection || entry->body.device != device) return std::nullopt;
    // Only the seconds are compared, since the manifest holds no finer time; the nanoseconds and
    // the id in the name are not checked against it.
    if (!stem.starts_with(stem_seconds(entry->body.created_at))) return std::nullopt;
    return std::move(entry->body);
}

// This collection's and device's backups in folder, newest name first,
// leaving out those that live attempts are still writing.
std::vector<NewestBackup> own_backups(const fs::path& folder, const Uuid& collection, const Uuid& device) {
    const std::set<std::string> live = live_attempt_stems(folder);
    std::vector<NewestBackup> own;
    std::error_code ec;
    // An unreadable folder gives an empty list and an error part way gives a shorter one. Pruning
    // tolerates that: it deletes a backup only when enough newer ones were listed too.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (live.contains(it->path().stem().string())) continue;
        if (auto manifest = own_manifest(it->path(), collection, device))
            own.push_back({it->path(), std::move(*manifest)});
    }
    // The paths share one folder, so the names decide. Their time fields have fixed width and run
    // from year to nanosecond, so text order is time order; the id settles equal times.
    std::sort(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.file > b.file; });
    return own;
}

// A folder of korvale's own below the backup folder, entered by its name
// and never through a symbolic link.
bool is_real_folder(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::directory;
}

// A backup never vouches for records that do not verify, nor for an ADIF
// file made from views that do not match their digests.
void check_store_verifies(store::Connection& c, const store::Context& context, const store::Bundle& records) {
    if (const auto damaged = projection::damaged_views(c); !damaged.empty())
        throw Error(format(text::kViewsDamaged, damaged.size()));
    try {
        store::verify_event_set(context, records, nullptr, store::Parallelism{}, projection::carried_out_purges(c));
    } catch (const Error& e) {
        // The cause is kept inside the new error, so the message stays general while the detail of
        // what failed to verify is not lost.
        throw Error(tr(text::kStoreDoesNotVerify), e);
    }
}

}  // namespace

bool is_backup_stem(std::string_view stem) noexcept {
    // In this pattern a 0 stands for one digit and every other character for itself. A stem is
    // thus 31 + 36 = 67 characters long, and checking that first keeps the indexing below in
    // range.
    constexpr std::string_view shape = "0000-00-00 00-00-00.000000000--";
    constexpr std::size_t kUuidLength = 36;
    if (stem.size() != shape.size() + kUuidLength) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = stem[i] >= '0' && stem[i] <= '9';
        if (shape[i] == '0' ? !digit : stem[i] != shape[i]) return false;
    }
    // Ranges are not checked, so month 99 passes here; own_manifest then rejects it, because no
    // manifest time prints that way.
    return parse_uuid(stem.substr(shape.size())).has_value();
}

std::string backup_stem(UtcTime t, const Uuid& id) {
    // The nanoseconds are padded to nine digits, 5 becoming 000000005; unpadded, they would fail
    // is_backup_stem and sort wrongly.
    return fmt::format("{}.{:09}--{}", stem_seconds(t.seconds), t.nanos, id.to_string());
}

fs::path logbook_backup_folder(const fs::path& backup_folder, std::string_view device_name, const Uuid& device,
                               std::string_view logbook_name, const Uuid& collection) {
    return backup_folder / "korvale" / folder_part(device_name, device) / folder_part(logbook_name, collection);
}

void write_partial_then_rename(const fs::path& target, std::string_view bytes, const std::function<void()>& written,
                               const std::function<void(std::string_view)>& naming) {
    const fs::path folder = target.parent_path();
    // A bare file name such as "a.adi" has an empty parent and is refused.
    if (folder.empty()) throw Error("backup path has no parent");
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::string name(kPartialPrefix);
        // The remainder keeps the index within the 62 characters: byte 255 gives 7, the letter h.
        for (auto b : random_bytes(kPartialRandomLength)) name += kNameAlphabet[b % kNameAlphabet.size()];
        name += kPartialSuffix;
        const fs::path temp = folder / name;
        // Announced before the file exists, so that a process killed right after creating it has
        // already had the chance to record the name.
        if (naming) naming(name);
        // False means the name was not free: that file belongs to someone else and is left alone,
        // and the next round draws a new name.
        if (!files::write_new_synced(temp, bytes)) continue;
        try {
            if (written) written();
            files::move_no_replace(temp, target);
        } catch (...) {
            // Removal reports into an error code, so a failure here cannot replace the exception
            // being passed on. This path also covers a throw from written and a target that
            // already exists.
            std::error_code ec;
            fs::remove(temp, ec);
            throw;
        }
        return;
    }
    throw Error("too many temporary files exist");
}

bool is_partial_name(std::string_view name) noexcept {
    // The exact length, 9 + 6 + 8 = 23, comes first, so prefix and suffix cannot overlap and the
    // middle is always six characters.
    if (name.size() != kPartialPrefix.size() + kPartialRandomLength + kPartialSuffix.size() ||
        !name.starts_with(kPartialPrefix) || !name.ends_with(kPartialSuffix))
        return false;
    return name.substr(kPartialPrefix.size(), kPartialRandomLength).find_first_not_of(kNameAlphabet) ==
           std::string_view::npos;
}

void remove_device_backup_leftovers(const fs::path& backup_folder, const Uuid& device,
                                    const std::vector<Uuid>& collections) {
    const fs::path root = backup_folder / "korvale";
    std::error_code ec;
    if (fs::symlink_status(root, ec).type() != fs::file_type::directory) return;
    const std::string device_suffix = "--" + device.to_string();
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->path().filename().string().ends_with(device_suffix) || !is_real_folder(*it)) continue;
        // A separate error code, so that a device folder that cannot be read ends only its own
        // inner loop and the outer one goes on.
        std::error_code inner;
        for (fs::directory_iterator logbook(it->path(), inner); !inner && logbook != end; logbook.increment(inner)) {
            const std::string name = logbook->path().filename().string();
            const auto collection = std::find_if(collections.begin(), collections.end(),
                                                 [&](const Uuid& id) { return name.ends_with("--" + id.to_string()); });
            if (collection == collections.end() || !is_real_folder(*logbook)) continue;
            clear_dead_attempts(logbook->path());
            prune_backups(logbook->path(), *collection, device, {});
        }
    }
}

void prune_backups(const fs::path& folder, const Uuid& collection, const Uuid& device, const fs::path& keep) {
    std::vector<NewestBackup> own = own_backups(folder, collection, device);
    // Paths are compared as written, so keep must be spelled as folder joined with the file name,
    // the way the directory listing yields it and write_backup builds it.
    std::erase_if(own, [&](const NewestBackup& b) { return !keep.empty() && b.file == keep; });
    // With keep given and four others found, two others stay and i runs over 2 and 3, leaving
    // three in all. With keep empty, three of the list stay.
    const std::size_t others_kept = keep.empty() ? kBackupsKept : kBackupsKept - 1;
    for (std::size_t i = others_kept; i < own.size(); ++i) {
        fs::path adif = own[i].file;
        adif.replace_extension(".adi");
        std::error_code ignored;
        // The backup file goes before its ADIF file, so a kill between the two leaves a lone ADIF
        // file and not a backup that lacks one.
        fs::remove(own[i].file, ignored);
        if (fs::symlink_status(adif, ignored).type() == fs::file_type::regular) fs::remove(adif, ignored);
    }
}

std::optional<NewestBackup> newest_backup(const fs::path& folder, const Uuid& collection, const Uuid& device) {
    std::vector<NewestBackup> own = own_backups(folder, collection, device);
    if (own.empty()) return std::nullopt;
    return std::move(own.front());
}

std::optional<NewestBackup> current_backup(const fs::path& recorded, const Uuid& collection, const Uuid& device) {
    if (auto manifest = own_manifest(recorded, collection, device)) return NewestBackup{recorded, std::move(*manifest)};
    // Searches beside the recorded file, not in the folder that the present names would give, so a
    // rename since then does not matter.
    return newest_backup(recorded.parent_path(), collection, device);
}

CheckReport write_backup(store::Store& store, const fs::path& backup_folder, std::string_view display_name,
                         std::string_view adif_text, std::uint64_t contacts, const Clock& clock,
                         const BackupSteps& steps) {
    std::error_code ec;
    // The chosen folder must already exist. Without this check the call below would create it, for
    // instance at the path of a drive that is not mounted.
    if (!fs::is_directory(backup_folder, ec)) throw folder_error(backup_folder);
    const store::DeviceSecrets keys = store::check_secure_storage(store);
    const store::Context context = store::require_context(store);
    const crypto::Device device = store::with_synced_device_name(store.connection, keys.device);

    const fs::path folder =
        logbook_backup_folder(backup_folder, device.name, device.id, display_name, context.collection);
    try {
        files::create_folders_synced(folder);
    } catch (const Error& e) {
        throw folder_error(backup_folder, e);
    }
    // What dead attempts left goes first: their temporary files and lone
    // ADIF files, and the whole backups they placed but never pruned
    // against, so kills in a row never pile up more than the backups kept.
    clear_dead_attempts(folder);
    prune_backups(folder, context.collection, device.id, {});

    // Declared outside the block so that only the text survives it; the exported records are freed
    // before the file text, a second copy of the bundle, is built. The records verified are the
    // very ones written.
    std::string bundle;
    {
        const store::Bundle records = store::export_bundle(store.connection);
        check_store_verifies(store.connection, context, records);
        store::write_bundle_json(records, bundle);
    }

    // The clock is read once, for both the manifest and the stem. Two readings could fall in
    // different seconds, and own_manifest would then disown the new backup.
    const UtcTime now = clock.now();
    Manifest manifest{std::string(kBackupFormat),
                      context.collection,
                      std::string(display_name),
                      device.id,
                      device.name,
                      now.seconds,
                      contacts,
                      sha256_hex(bundle),
                      sha256_hex(adif_text)};
    std::string file_text = write_signed_manifest(std::move(manifest), keys.secrets.signing_secret.text());
    file_text += '\n';
    file_text += bundle;

    const auto step = [&](BackupStep reached) {
        if (steps) steps(reached);
    };
    fs::path file;
    try {
        // A function and not a finished name: each call gives a fresh id under the same time, so
        // another stem can be had when one is taken.
        Attempt attempt = Attempt::begin(folder, [&] { return backup_stem(now, new_uuid_v4()); });
        const auto noting = [&](std::string_view name) { attempt.note_temporary(name); };
        // The extension is appended, not set with replace_extension, which would take the dot
        // before the nanoseconds for an extension and cut off everything after it.
        file = folder / (attempt.stem() + ".korvale");
        // The ADIF file is placed first, so a stop between the two moves never leaves a backup
        // file whose ADIF file was not yet written.
        write_partial_then_rename(
            folder / (attempt.stem() + ".adi"), adif_text, [&] { step(BackupStep::adif_written); }, noting);
        step(BackupStep::adif_placed);
        write_partial_then_rename(
            file, file_text, [&] { step(BackupStep::backup_written); }, noting);
        step(BackupStep::backup_placed);
        attempt.finish();
    } catch (const Error& e) {
        // The error names the folder the user chose, not the subfolder or temporary file, which
        // remain in the cause.
        throw folder_error(backup_folder, e);
    }
    // The records were verified above; what is read back is checked to be
    // those bytes, signed.
    CheckReport report = verify_backup(file, context).report;
    if (report.adif != true) {
        // A backup file without its ADIF is no backup: left in place it would
        // be named by the status and counted among those kept.
        std::error_code ignored;
        fs::remove(file, ignored);
        fs::path adif = file;
        throw Error(format(text::kAdifNotInPlace, adif.replace_extension(".adi").string()));
    }
    // Older backups are deleted only now that the new one has been read back; a failure before
    // this point leaves them in place.
    prune_backups(folder, context.collection, device.id, file);
    return report;
}

}  // namespace korvale::backup
