#pragma once
// Rebuilding a logbook from a recovery kit and a backup.
#include <filesystem>
#include <memory>
#include <string_view>

#include "logbooks/apply.hpp"
#include "logbooks/store.hpp"
#include "platform/secure_storage.hpp"
#include "store/bundle.hpp"

namespace korvale::logbooks {

// Builds a complete logbook database in `folder` from a backup.
//
// Takes: the logbook's folder (created with its parents when missing); the
// name of this device (1..64 bytes, trimmed by the caller); the kit's
// collection id and authority secret (64 hex digits); the backup's bundle,
// already verified by the caller; the identity store that receives the
// new device's secrets; and the checks of the bundle's claim, link, proof
// and rule-pack sections (apply_bundle).
//
// Gives: nothing on success. `folder` then holds korvale.sqlite3 alone (no
// -wal or -shm), in rollback-journal mode and flushed to disk, for a new
// device that holds the authority; open it with open_store. On failure
// `folder` holds no new file, the working folder is gone and no
// secure-storage entry is left, except one whose removal failed, which the
// error names ("restoration failed; remove orphan secure-storage entry
// <id>"). A folder that already holds the database or one of its sidecars
// is refused with "existing SQLite profile; preserve it and use a new data
// directory" and left untouched.
//
// The database is assembled in a working folder `.korvale-restore-XXXXXX`
// inside `folder` and moved into place in one rename that never replaces
// an existing file.
void restore_store(const std::filesystem::path& folder, std::string_view device_name, const NewCollection& collection,
                   const store::Bundle& bundle, std::shared_ptr<platform::IdentityStore> identity_store,
                   const SectionChecks& checks = {});

}  // namespace korvale::logbooks
