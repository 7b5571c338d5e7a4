#pragma once
// Reading backup files back: the full check that every new backup passes
// and that guards a restore, the quick look at a file's manifest line, and
// the search of a folder for backups.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/records.hpp"
#include "json/json.hpp"
#include "store/bundle.hpp"
#include "store/context.hpp"

namespace korvale::backup {

struct CheckReport {
    std::string file;
    std::int64_t created_at = 0;
    std::uint64_t contacts = 0;
    std::optional<bool> adif;  // none: the ADIF file beside it cannot be read
    bool operator==(const CheckReport&) const = default;
};

struct BackupCheck {
    CheckReport report;
    store::Bundle bundle;
};

struct FoundBackup {
    std::string file;
    std::string logbook;
    std::string device_name;
    Uuid collection;
    std::int64_t created_at = 0;
    std::uint64_t contacts = 0;
    bool operator==(const FoundBackup&) const = default;
};

constexpr auto json_record(json::type_t<CheckReport>) {
    return json::record<CheckReport>(
        "CheckReport", json::field("file", &CheckReport::file), json::field("created_at", &CheckReport::created_at),
        json::field("contacts", &CheckReport::contacts), json::optional("adif", &CheckReport::adif));
}
constexpr auto json_record(json::type_t<FoundBackup>) {
    return json::record<FoundBackup>(
        "FoundBackup", json::field("file", &FoundBackup::file), json::field("logbook", &FoundBackup::logbook),
        json::field("device_name", &FoundBackup::device_name), json::field("collection", &FoundBackup::collection),
        json::field("created_at", &FoundBackup::created_at), json::field("contacts", &FoundBackup::contacts));
}

// The file is whole (bundle digest), of the expected collection, carries the
// format tag, and is signed by a device the collection's authority granted
// inside the bundle. Every refusal is one of the backup texts of
// backup/messages.hpp; the ADIF file beside it never fails the check.
BackupCheck verify_backup(const std::filesystem::path& file, const store::Context& context);
// The same, and the events of the bundle verify as one set: a backup never
// vouches for records that do not.
CheckReport check_backup_file(const std::filesystem::path& file, const store::Context& context);
store::Bundle read_verified_bundle(const std::filesystem::path& file, const store::Context& context);

// The manifest of the file's first line (at most 64 KiB), signature
// unchecked; none when it is unreadable or of another format.
std::optional<SignedManifest> read_backup_dir_entry(const std::filesystem::path& file);

// Every ".korvale" file up to three folders below folder whose first line
// reads as a manifest, newest first (ties keep the walk's order, which is
// by name). Unreadable entries are left out.
std::vector<FoundBackup> find_backups(const std::filesystem::path& folder);

bool adif_matches(std::string_view adif_sha256, std::string_view adif_bytes);

}  // namespace korvale::backup
