#pragma once
// The warning the snapshot shows about the data folder's backups.
#include <filesystem>
#include <optional>
#include <string>

#include "base/time.hpp"

namespace korvale::handlers {

// The warning of backup.json in the data folder, in the message language,
// or none: the first logbook (id order) whose last backup failed and whose
// folder was there, else the first whose last backup is a week old or
// older. A file that is missing or does not read gives none.
std::optional<std::string> backup_warning(const std::filesystem::path& data_folder, const UtcTime& now);

}  // namespace korvale::handlers
