/*
 * Turns the data folder's backup.json into at most one sentence of warning, where a failed backup
 * in any logbook outranks an old one.
 */
#include "handlers/logbooks/backup_warning.hpp"

#include <cstdint>

#include "backup/records.hpp"
#include "base/error.hpp"
#include "base/messages.hpp"

namespace korvale::handlers {

namespace fs = std::filesystem;

namespace {

constexpr Message kBackupFailed{"Kopia zapasowa dziennika {} się nie udała.", "The backup of the logbook {} failed."};
constexpr Message kBackupStale{"Dziennik {} nie ma kopii zapasowej od tygodnia.",
                               "The logbook {} has had no backup for a week."};

// 7 days of 86,400 seconds. The comparison includes the bound: a backup 604,800 seconds old warns,
// one of 604,799 does not, and a record without a time never counts as old.
constexpr std::int64_t kWeekSeconds = 604'800;

}  // namespace

std::optional<std::string> backup_warning(const fs::path& data_folder, const UtcTime& now) {
    backup::Settings settings;
    try {
        settings = backup::read_backup_settings(data_folder);
    } catch (const Error&) {
        return std::nullopt;  // a file that cannot be read warns of nothing, and fails no snapshot
    }
    for (const auto& [id, record] : settings.logbooks)
        if (record.error && !record.missing) return format(kBackupFailed, record.name);
    for (const auto& [id, record] : settings.logbooks)
        if (record.at && now.seconds - *record.at >= kWeekSeconds) return format(kBackupStale, record.name);
    return std::nullopt;
}

}  // namespace korvale::handlers
