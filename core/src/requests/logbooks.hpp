#pragma once
// One logbook's life: its snapshot, creating and naming it, backups and
// recovery files.
// The request forms of this area and their variant; requests/request.hpp
// gathers the areas and numbers the kinds (the numbers below).
#include <optional>
#include <string>
#include <variant>

#include "base/ids.hpp"
#include "base/secret.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"

namespace korvale::requests {

// 0 snapshot
struct Snapshot {
    bool operator==(const Snapshot&) const = default;
};

// 53 init
struct Init {
    std::string name;
    bool join_device = false;
    std::optional<std::string> logbook;
    bool listener = false;
    bool operator==(const Init&) const = default;
};
constexpr auto json_record(json::type_t<Init>) {
    return json::struct_variant<Init>(
        "Request::Init", json::field("name", &Init::name), json::field("join_device", &Init::join_device),
        json::defaulted("logbook", &Init::logbook), json::defaulted("listener", &Init::listener));
}

// 81 rename_logbook
struct RenameLogbook {
    std::string name;
    bool operator==(const RenameLogbook&) const = default;
};
constexpr auto json_record(json::type_t<RenameLogbook>) {
    return json::struct_variant<RenameLogbook>("Request::RenameLogbook", json::field("name", &RenameLogbook::name));
}

// 130 export_recovery
struct ExportRecovery {
    std::string path;
    SecretBytes passphrase;
    bool operator==(const ExportRecovery&) const = default;
};
constexpr auto json_record(json::type_t<ExportRecovery>) {
    return json::struct_variant<ExportRecovery>("Request::ExportRecovery", json::field("path", &ExportRecovery::path),
                                                json::field("passphrase", &ExportRecovery::passphrase));
}

// 131 inspect_recovery
struct InspectRecovery {
    std::string path;
    bool operator==(const InspectRecovery&) const = default;
};
constexpr auto json_record(json::type_t<InspectRecovery>) {
    return json::struct_variant<InspectRecovery>("Request::InspectRecovery",
                                                 json::field("path", &InspectRecovery::path));
}

// 132 restore_recovery
struct RestoreRecovery {
    std::string path;
    SecretBytes passphrase;
    std::string name;
    std::optional<std::string> backup;
    bool operator==(const RestoreRecovery&) const = default;
};
constexpr auto json_record(json::type_t<RestoreRecovery>) {
    return json::struct_variant<RestoreRecovery>(
        "Request::RestoreRecovery", json::field("path", &RestoreRecovery::path),
        json::field("passphrase", &RestoreRecovery::passphrase), json::field("name", &RestoreRecovery::name),
        json::defaulted("backup", &RestoreRecovery::backup));
}

// 133 backup
struct Backup {
    bool operator==(const Backup&) const = default;
};

// 134 set_backup_folder
struct SetBackupFolder {
    std::optional<std::string> folder;
    bool operator==(const SetBackupFolder&) const = default;
};
constexpr auto json_record(json::type_t<SetBackupFolder>) {
    return json::struct_variant<SetBackupFolder>("Request::SetBackupFolder",
                                                 json::optional("folder", &SetBackupFolder::folder));
}

// 135 back_up_now
struct BackUpNow {
    bool operator==(const BackUpNow&) const = default;
};

// 136 check_backup
struct CheckBackup {
    Uuid collection{};
    bool operator==(const CheckBackup&) const = default;
};
constexpr auto json_record(json::type_t<CheckBackup>) {
    return json::struct_variant<CheckBackup>("Request::CheckBackup",
                                             json::field("collection", &CheckBackup::collection));
}

// 137 find_backups
struct FindBackups {
    std::string folder;
    bool operator==(const FindBackups&) const = default;
};
constexpr auto json_record(json::type_t<FindBackups>) {
    return json::struct_variant<FindBackups>("Request::FindBackups", json::field("folder", &FindBackups::folder));
}

// 138 rebuild_log: the projection derived again from the signed events,
// which the log offers when it finds a stored record damaged.
struct RebuildLog {
    bool operator==(const RebuildLog&) const = default;
};

// The kinds of this area, one alternative of requests::Request.
using LogbooksRequest = std::variant<Snapshot, Init, RenameLogbook, ExportRecovery, InspectRecovery, RestoreRecovery,
                                     Backup, SetBackupFolder, BackUpNow, CheckBackup, FindBackups, RebuildLog>;

}  // namespace korvale::requests
