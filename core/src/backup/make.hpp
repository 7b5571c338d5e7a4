#pragma once
// Writing backups: below the chosen folder, korvale/<device>--<id>/
// <logbook>--<collection>/ holds the ".korvale" file (signed manifest line,
// line feed, bundle) and the ".adi" file of each backup, three per device.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/check.hpp"
#include "backup/records.hpp"
#include "base/ids.hpp"
#include "base/time.hpp"
#include "store/store.hpp"

namespace korvale::backup {

inline constexpr std::size_t kBackupsKept = 3;

// "2024-05-01 10-00-00.000000000--<uuid>": the time, then a fresh id.
std::string backup_stem(UtcTime t, const Uuid& id);

// The folder of one logbook's backups from this device. Names become
// folder-name parts that never leave the folder they are joined under.
std::filesystem::path logbook_backup_folder(const std::filesystem::path& backup_folder, std::string_view device_name,
                                            const Uuid& device, std::string_view logbook_name, const Uuid& collection);

// "2024-05-01 10-00-00.000000000--<uuid>", as backup_stem writes it.
bool is_backup_stem(std::string_view stem) noexcept;

// Writes a new file under a temporary name beside target and moves it to
// target, never replacing what is there. `naming` runs with each temporary
// name before that file is created; `written` runs once the temporary file
// is whole on the disk, before the move.
void write_partial_then_rename(const std::filesystem::path& target, std::string_view bytes,
                               const std::function<void()>& written = {},
                               const std::function<void(std::string_view)>& naming = {});

// Whether a file name is one write_partial_then_rename gives its
// temporary files: ".korvale-", six letters or digits, ".partial".
bool is_partial_name(std::string_view name) noexcept;

// At start, in each logbook folder of this device below the chosen backup
// folder that belongs to one of the collections (whatever names the
// folders carry now): clears what backups that died left, from their own
// records (backup/attempt.hpp), and prunes, so that backups placed by an
// attempt killed before its pruning never outnumber the backups kept.
// Only folders that korvale names are entered, never through a symbolic
// link; a folder the operator made there is never touched.
void remove_device_backup_leftovers(const std::filesystem::path& backup_folder, const Uuid& device,
                                    const std::vector<Uuid>& collections);

// Keeps the three newest backups of this collection and device in folder
// (newest by name) and deletes the rest with their ".adi" files. Only files
// named as korvale names its backups count: a copy the operator saved or
// renamed there stays, outside the three, whatever its name. keep, the
// backup just written, always stays and counts as one of the three, so a
// clock set back never costs the backup that is recorded as the last one.
// With keep empty the three newest stay. Files of other devices or
// collections, and the backup of an attempt that a live process is still
// writing, are never touched.
void prune_backups(const std::filesystem::path& folder, const Uuid& collection, const Uuid& device,
                   const std::filesystem::path& keep);

// The newest backup of this collection and device in folder, by name as
// pruning orders them (the operator's copies left out), with its manifest
// (signature unchecked).
struct NewestBackup {
    std::filesystem::path file;
    Manifest manifest;
};
std::optional<NewestBackup> newest_backup(const std::filesystem::path& folder, const Uuid& collection,
                                          const Uuid& device);

// The backup that a record naming `recorded` stands for now: that file
// while it is still one of this collection's and device's backups (a clock
// set back leaves it kept with a name that sorts oldest), else the newest of
// them beside it, since pruning at a later start, a later backup that a kill
// kept from being recorded, or another process's pass may have removed it.
std::optional<NewestBackup> current_backup(const std::filesystem::path& recorded, const Uuid& collection,
                                           const Uuid& device);

// How far one backup has come: its ADIF file written under its temporary
// name, then in place, then the same for the backup file. Tests that stop
// a backup part way watch these.
enum class BackupStep : std::uint8_t { adif_written, adif_placed, backup_written, backup_placed };
using BackupSteps = std::function<void(BackupStep)>;

// Writes, checks and prunes one backup of the store's logbook, after
// clearing what dead attempts left in its folder and pruning the backups
// they placed but never pruned against. The attempt keeps its record (and
// the lock on it) from before its first file until both files are in
// place, so no other process's sweep touches its files meanwhile; it is
// reported made only when the ADIF file is in place beside the backup file
// and matches it.
CheckReport write_backup(store::Store& store, const std::filesystem::path& backup_folder, std::string_view display_name,
                         std::string_view adif_text, std::uint64_t contacts, const Clock& clock = system_clock(),
                         const BackupSteps& steps = {});

}  // namespace korvale::backup
