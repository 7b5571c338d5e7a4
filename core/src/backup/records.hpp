#pragma once
// The backup records: the signed manifest that opens every backup file, and
// the backup settings of the data folder with one record per logbook.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/ids.hpp"
#include "crypto/envelope.hpp"
#include "json/json.hpp"

namespace korvale::backup {

inline constexpr std::string_view kBackupFormat = "korvale-backup/1";

struct Manifest {
    std::string format;
    Uuid collection;
    std::string logbook;
    Uuid device;
    std::string device_name;
    std::int64_t created_at = 0;  // Unix seconds
    std::uint64_t contacts = 0;
    std::string bundle_sha256;
    std::string adif_sha256;
    bool operator==(const Manifest&) const = default;
};

using SignedManifest = crypto::Signed<Manifest>;

// What was last done for one logbook. A failed attempt keeps the values of
// the last good backup and sets name, error and missing anew.
struct Record {
    std::string name;
    std::optional<std::int64_t> at;  // Unix seconds of the last good backup
    std::uint64_t contacts = 0;
    std::optional<std::string> file;  // its ".korvale" file
    std::string state;                // the logbook's state hash then
    std::optional<std::string> error;
    bool missing = false;
    bool operator==(const Record&) const = default;
};

struct Settings {
    std::optional<std::string> folder;
    std::map<Uuid, Record> logbooks;  // by collection
    bool operator==(const Settings&) const = default;
};

constexpr auto json_record(json::type_t<Manifest>) {
    return json::record<Manifest>(
        "Manifest", json::field("format", &Manifest::format), json::field("collection", &Manifest::collection),
        json::field("logbook", &Manifest::logbook), json::field("device", &Manifest::device),
        json::field("device_name", &Manifest::device_name), json::field("created_at", &Manifest::created_at),
        json::field("contacts", &Manifest::contacts), json::field("bundle_sha256", &Manifest::bundle_sha256),
        json::field("adif_sha256", &Manifest::adif_sha256));
}
// Lenient: every member may be left out, unknown ones are skipped, and a
// short array leaves the trailing members at their defaults.
constexpr auto json_record(json::type_t<Record>) {
    return json::record<Record>("Record", json::defaulted("name", &Record::name), json::defaulted("at", &Record::at),
                                json::defaulted("contacts", &Record::contacts), json::defaulted("file", &Record::file),
                                json::defaulted("state", &Record::state), json::defaulted("error", &Record::error),
                                json::defaulted("missing", &Record::missing))
        .skipping_unknown();
}
constexpr auto json_record(json::type_t<Settings>) {
    return json::record<Settings>("Settings", json::defaulted("folder", &Settings::folder),
                                  json::defaulted("logbooks", &Settings::logbooks))
        .skipping_unknown();
}

// The compact signed manifest: the first line of a backup file, without its
// line feed. Signed under the backup tag with the device's signing secret.
std::string write_signed_manifest(Manifest manifest, std::string_view signing_secret);
SignedManifest parse_signed_manifest(ByteView line);
Settings parse_backup_settings(ByteView bytes);

inline constexpr std::string_view kSettingsFile = "backup.json";

// backup.json of the data folder: missing or unreadable content gives the
// defaults; any other read error is thrown.
Settings read_backup_settings(const std::filesystem::path& data_folder);
// Pretty, through backup.json.new and a rename.
void write_backup_settings(const std::filesystem::path& data_folder, const Settings& settings);

}  // namespace korvale::backup
