/*
 * Defines the request kinds that concern a whole logbook, its backups and recovery files, and the
 * update check. Each struct carries its facts; those with members add a json_record, which decides
 * whether a member left out is an error or takes its default. AreaList<Area::logbooks> fixes their
 * order, which differs from the order of declaration below. Only Snapshot and Init may be sent by
 * a field device; the other facts leave FieldDevice at refused.
 */
#pragma once
// One logbook's life: its snapshot, creating and naming it and this device,
// backups and recovery files; the installation's update check.
// The request forms of this area; requests/request.hpp gathers the areas
// and numbers the kinds.
#include <optional>
#include <string>

#include "base/ids.hpp"
#include "base/secret.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/kind_facts.hpp"

namespace korvale::requests {

// Has to stay first in the area's list: a default-built std::variant holds its first alternative,
// and the default desktop request is meant to be this read-only kind and not one that changes
// something.
struct Snapshot {
    static constexpr KindFacts facts{"snapshot", Area::logbooks, Changes::nothing, FieldDevice::may_send};
    bool operator==(const Snapshot&) const = default;
};

// `name` and `join_device` are required, the other two are not. With name "Home" and join_device
// false alone, the result has no logbook value and listener false.
struct Init {
    static constexpr KindFacts facts{"init", Area::logbooks, Changes::logbook, FieldDevice::may_send};
    std::string name;
    // The initializer does not make this optional: the table uses json::field, so a sender has to
    // state the choice.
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

// Has the same single member as RenameDevice; only the tag in `command` and the C++ type keep the
// two apart.
struct RenameLogbook {
    static constexpr KindFacts facts{"rename_logbook", Area::logbooks, Changes::logbook};
    std::string name;
    bool operator==(const RenameLogbook&) const = default;
};
constexpr auto json_record(json::type_t<RenameLogbook>) {
    return json::struct_variant<RenameLogbook>("Request::RenameLogbook", json::field("name", &RenameLogbook::name));
}

struct ExportRecovery {
    static constexpr KindFacts facts{"export_recovery", Area::logbooks, Changes::logbook};
    std::string path;
    // Kept as SecretBytes, unlike the plain string path; keep further copies in that type too. The
    // defaulted comparison includes it.
    SecretBytes passphrase;
    bool operator==(const ExportRecovery&) const = default;
};
constexpr auto json_record(json::type_t<ExportRecovery>) {
    return json::struct_variant<ExportRecovery>("Request::ExportRecovery", json::field("path", &ExportRecovery::path),
                                                json::field("passphrase", &ExportRecovery::passphrase));
}

// Takes no passphrase, unlike export and restore, so its handler has only the path to work from.
struct InspectRecovery {
    static constexpr KindFacts facts{"inspect_recovery", Area::logbooks, Changes::logbook};
    std::string path;
    bool operator==(const InspectRecovery&) const = default;
};
constexpr auto json_record(json::type_t<InspectRecovery>) {
    return json::struct_variant<InspectRecovery>("Request::InspectRecovery",
                                                 json::field("path", &InspectRecovery::path));
}

struct RestoreRecovery {
    static constexpr KindFacts facts{"restore_recovery", Area::logbooks, Changes::logbook};
    std::string path;
    SecretBytes passphrase;
    std::string name;
    // The one member that may be left out; path, passphrase and name have to be given for any
    // restore.
    std::optional<std::string> backup;
    bool operator==(const RestoreRecovery&) const = default;
};
constexpr auto json_record(json::type_t<RestoreRecovery>) {
    return json::struct_variant<RestoreRecovery>(
        "Request::RestoreRecovery", json::field("path", &RestoreRecovery::path),
        json::field("passphrase", &RestoreRecovery::passphrase), json::field("name", &RestoreRecovery::name),
        json::defaulted("backup", &RestoreRecovery::backup));
}

// Not the same kind as BackUpNow. Both are empty, so nothing but the tag, "backup" or
// "back_up_now", tells the dispatcher which was meant.
struct Backup {
    static constexpr KindFacts facts{"backup", Area::logbooks, Changes::logbook};
    bool operator==(const Backup&) const = default;
};

struct SetBackupFolder {
    static constexpr KindFacts facts{"set_backup_folder", Area::logbooks, Changes::logbook};
    // Optional so that a request can carry no folder at all; FindBackups, by contrast, requires
    // one.
    std::optional<std::string> folder;
    bool operator==(const SetBackupFolder&) const = default;
};
constexpr auto json_record(json::type_t<SetBackupFolder>) {
    return json::struct_variant<SetBackupFolder>("Request::SetBackupFolder",
                                                 json::optional("folder", &SetBackupFolder::folder));
}

struct BackUpNow {
    static constexpr KindFacts facts{"back_up_now", Area::logbooks, Changes::logbook};
    bool operator==(const BackUpNow&) const = default;
};

struct CheckBackup {
    static constexpr KindFacts facts{"check_backup", Area::logbooks, Changes::logbook};
    // The braces give a Uuid built in code a definite value; a request has to name the collection,
    // as the table requires it.
    Uuid collection{};
    bool operator==(const CheckBackup&) const = default;
};
constexpr auto json_record(json::type_t<CheckBackup>) {
    return json::struct_variant<CheckBackup>("Request::CheckBackup",
                                             json::field("collection", &CheckBackup::collection));
}

struct FindBackups {
    static constexpr KindFacts facts{"find_backups", Area::logbooks, Changes::logbook};
    std::string folder;
    bool operator==(const FindBackups&) const = default;
};
constexpr auto json_record(json::type_t<FindBackups>) {
    return json::struct_variant<FindBackups>("Request::FindBackups", json::field("folder", &FindBackups::folder));
}

// 138 rebuild_log: the projection derived again from the signed events,
// which the log offers when it finds a stored record damaged.
struct RebuildLog {
    // Changes::logbook makes the front end hear of a change after the rebuild ran, even when it
    // failed partway.
    static constexpr KindFacts facts{"rebuild_log", Area::logbooks, Changes::logbook};
    bool operator==(const RebuildLog&) const = default;
};

// Declared late but listed second, at position 1. Positions come from the AreaList, so moving a
// struct in this file is harmless while moving its entry in the list renumbers kinds.
struct CheckUpdate {
    static constexpr KindFacts facts{"check_update", Area::logbooks, Changes::nothing};
    // A bare check_update is read as now = false; only a sender that sets the member gets true.
    bool now = false;
    bool operator==(const CheckUpdate&) const = default;
};
constexpr auto json_record(json::type_t<CheckUpdate>) {
    return json::struct_variant<CheckUpdate>("Request::CheckUpdate", json::defaulted("now", &CheckUpdate::now));
}

struct SetUpdateCheck {
    static constexpr KindFacts facts{"set_update_check", Area::logbooks, Changes::logbook};
    // Required, unlike CheckUpdate::now: if it were defaulted, a request that forgot it would be
    // read as false and switch the check off.
    bool enabled = false;
    bool operator==(const SetUpdateCheck&) const = default;
};
constexpr auto json_record(json::type_t<SetUpdateCheck>) {
    return json::struct_variant<SetUpdateCheck>("Request::SetUpdateCheck",
                                                json::field("enabled", &SetUpdateCheck::enabled));
}

// Listed directly after RenameLogbook. facts.name is what the sender writes in `command`, so
// changing that string breaks senders even though the C++ code still compiles.
struct RenameDevice {
    static constexpr KindFacts facts{"rename_device", Area::logbooks, Changes::logbook};
    std::string name;
    bool operator==(const RenameDevice&) const = default;
};
constexpr auto json_record(json::type_t<RenameDevice>) {
    return json::struct_variant<RenameDevice>("Request::RenameDevice", json::field("name", &RenameDevice::name));
}

// The kinds of this area, each listed once here and once in the table of
// kinds (requests/request.hpp).
template <>
struct AreaList<Area::logbooks> {
    using type = KindList<Snapshot, CheckUpdate, SetUpdateCheck, Init, RenameLogbook, RenameDevice, ExportRecovery,
                          InspectRecovery, RestoreRecovery, Backup, SetBackupFolder, BackUpNow, CheckBackup,
                          FindBackups, RebuildLog>;
};

}  // namespace korvale::requests
