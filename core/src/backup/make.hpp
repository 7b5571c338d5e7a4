#pragma once
// Writing backups: below the chosen folder, korvale/<device>--<id>/
// <logbook>--<collection>/ holds the ".korvale" file (signed manifest line,
// line feed, bundle) and the ".adi" file of each backup, three per device.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "backup/check.hpp"
#include "base/ids.hpp"
#include "base/time.hpp"
#include "store/store.hpp"

namespace korvale::backup {

inline constexpr std::size_t kBackupsKept = 3;

// One process-wide lock around every backup pass and every change of the
// backup folder.
std::unique_lock<std::mutex> lock_backups();

// "2024-05-01 10-00-00.000000000--<uuid>": the time, then a fresh id.
std::string backup_stem(UtcTime t, const Uuid& id);

// The folder of one logbook's backups from this device. Names become
// folder-name parts that never leave the folder they are joined under.
std::filesystem::path logbook_backup_folder(const std::filesystem::path& backup_folder, std::string_view device_name,
                                            const Uuid& device, std::string_view logbook_name, const Uuid& collection);

// Writes a new file under a temporary name beside target and moves it to
// target, never replacing what is there. `written` runs once the temporary
// file is whole on the disk, before the move.
void write_partial_then_rename(const std::filesystem::path& target, std::string_view bytes,
                               const std::function<void()>& written = {});

// Whether a file name is one write_partial_then_rename gives its
// temporary files: ".korvale-", six letters or digits, ".partial".
bool is_partial_name(std::string_view name) noexcept;

// Removes what killed backups left in one logbook's backup folder: their
// temporary files, and the ADIF file of a backup killed between its two
// files (named as a backup, its ".korvale" file missing), which restores
// nothing and would otherwise outlive every pruning. Only this device's
// backups write in that folder, one at a time under lock_backups, so under
// that lock all of these are dead. Errors are ignored: the next backup
// tries again.
void remove_backup_leftovers(const std::filesystem::path& folder);
// The same, at start, in every logbook folder of this device below the
// chosen backup folder, whatever names the folders carry now.
void remove_device_backup_leftovers(const std::filesystem::path& backup_folder, const Uuid& device);

// Keeps the three newest backups of this collection and device in folder
// (newest by name) and deletes the rest with their ".adi" files. keep, the
// backup just written, always stays and counts as one of the three, so a
// clock set back never costs the backup that is recorded as the last one.
// With keep empty the three newest stay. Files of other devices or
// collections are never touched.
void prune_backups(const std::filesystem::path& folder, const Uuid& collection, const Uuid& device,
                   const std::filesystem::path& keep);

// How far one backup has come: its ADIF file written under its temporary
// name, then in place, then the same for the backup file. Tests that stop
// a backup part way watch these.
enum class BackupStep : std::uint8_t { adif_written, adif_placed, backup_written, backup_placed };
using BackupSteps = std::function<void(BackupStep)>;

// Writes, checks and prunes one backup of the store's logbook, after
// removing what killed backups left in its folder and pruning the backups
// they placed but never pruned against.
CheckReport write_backup(store::Store& store, const std::filesystem::path& backup_folder, std::string_view display_name,
                         std::string_view adif_text, std::uint64_t contacts, const Clock& clock = system_clock(),
                         const BackupSteps& steps = {});

}  // namespace korvale::backup
