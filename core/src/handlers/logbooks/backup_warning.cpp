#include "handlers/logbooks/backup_warning.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>

#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/messages.hpp"
#include "json/json.hpp"

namespace korvale::handlers {

namespace fs = std::filesystem;

namespace {

constexpr Message kBackupFailed{"Kopia zapasowa dziennika {} się nie udała.", "The backup of the logbook {} failed."};
constexpr Message kBackupStale{"Dziennik {} nie ma kopii zapasowej od tygodnia.",
                               "The logbook {} has had no backup for a week."};

constexpr std::int64_t kWeekSeconds = 604'800;

// One logbook's entry of backup.json; only what the warning reads matters
// here, the other members are read so that the file's form is checked.
struct BackupRecord {
    std::string name;
    std::optional<std::int64_t> at;
    std::uint64_t contacts = 0;
    std::optional<std::string> file;
    std::string state;
    std::optional<std::string> error;
    bool missing = false;
};

struct BackupSettings {
    std::optional<std::string> folder;
    std::map<Uuid, BackupRecord> logbooks;
};

constexpr auto json_record(json::type_t<BackupRecord>) {
    using R = BackupRecord;
    return json::record<R>("Record", json::defaulted("name", &R::name), json::defaulted("at", &R::at),
                           json::defaulted("contacts", &R::contacts), json::defaulted("file", &R::file),
                           json::defaulted("state", &R::state), json::defaulted("error", &R::error),
                           json::defaulted("missing", &R::missing))
        .skipping_unknown();
}
constexpr auto json_record(json::type_t<BackupSettings>) {
    return json::record<BackupSettings>("Settings", json::defaulted("folder", &BackupSettings::folder),
                                        json::defaulted("logbooks", &BackupSettings::logbooks))
        .skipping_unknown();
}

std::optional<BackupSettings> read_backup_settings(const fs::path& data_folder) {
    std::ifstream in(data_folder / "backup.json", std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    try {
        return json::from_text<BackupSettings>(text);
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> backup_warning(const fs::path& data_folder, const UtcTime& now) {
    const auto settings = read_backup_settings(data_folder);
    if (!settings) return std::nullopt;
    for (const auto& [id, record] : settings->logbooks)
        if (record.error && !record.missing) return format(kBackupFailed, record.name);
    for (const auto& [id, record] : settings->logbooks)
        if (record.at && now.seconds - *record.at >= kWeekSeconds) return format(kBackupStale, record.name);
    return std::nullopt;
}

}  // namespace korvale::handlers
