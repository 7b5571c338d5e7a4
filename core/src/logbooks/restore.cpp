/*
 * Assembles a new database in a private subfolder and publishes it with a single move as the last
 * step, so the target name never shows a half-built file. Before the move, the import must be
 * finished, the journal mode switched, the connection closed and the file synced. Any failure
 * after the store is created also takes back the secure-storage entry made for it.
 */
#include "logbooks/restore.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/hash.hpp"
#include "logbooks/apply.hpp"
#include "store/sqlite.hpp"

namespace korvale::logbooks {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProfileFiles[] = {"korvale.sqlite3", "korvale.sqlite3-wal", "korvale.sqlite3-shm",
                                              "korvale.sqlite3-journal"};

void refuse_existing_profile(const fs::path& folder) {
    for (std::string_view name : kProfileFiles) {
        std::error_code ec;
        // symlink_status looks at the link itself, so a dangling link under one of these names
        // counts as an existing profile.
        const fs::file_status status = fs::symlink_status(folder / name, ec);
        // A missing file is reported as not_found with its error code set.
        if (status.type() == fs::file_type::not_found) continue;
        if (ec) throw os_error(ec);
        if (status.type() != fs::file_type::none)
            throw Error("existing SQLite profile; preserve it and use a new data directory");
    }
}

fs::path make_working_folder(const fs::path& folder) {
    constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = ".korvale-restore-";
        // The remainder keeps the index inside the 36 characters: byte 255 gives 3, the letter d.
        // The slight bias is harmless, because mkdir fails on a taken name and the loop draws
        // another.
        for (std::uint8_t byte : random_bytes(6)) name += alphabet[byte % alphabet.size()];
        const fs::path path = folder / name;
        if (::mkdir(path.c_str(), 0700) == 0) return path;
        if (errno != EEXIST) throw os_error(errno);
    }
    throw os_error(EEXIST);
}

// Removes the working folder however the restore ends; a failure to do so
// is not the operator's concern.
struct WorkingFolder {
    fs::path path;
    ~WorkingFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void leave_write_ahead_log(store::Connection& connection) {
    store::Statement statement(connection, "PRAGMA journal_mode=DELETE");
    if (!statement.step() || statement.text(0) != "delete") throw Error("could not close the restored write-ahead log");
}

}  // namespace

void restore_store(const fs::path& folder, std::string_view device_name, const NewCollection& collection,
                   const store::Bundle& bundle, std::shared_ptr<platform::IdentityStore> identity_store,
                   const SectionChecks& checks) {
    files::create_private_folders(folder);
    refuse_existing_profile(folder);
    // Declared before the store, so it is destroyed after it: the connection is gone by the time
    // the folder is deleted.
    const WorkingFolder work{make_working_folder(folder)};

    auto [store, secret_id] = create_store(work.path, device_name, collection, identity_store);
    try {
        import_bundle(store, bundle, checks);
        leave_write_ahead_log(store.connection);
        store.connection.close_checked();
        const fs::path built = work.path / kDatabaseFile;
        files::sync_file(built);
        files::move_no_replace(built, folder / kDatabaseFile);
    } catch (...) {
        // Captured first because the removal below may throw in turn; the original failure then
        // becomes the cause of the orphan error.
        Error error = current_error();
        store.connection.close();
        try {
            identity_store->remove(secret_id);
        } catch (...) {
            error = Error(
                fmt::format("restoration failed; remove orphan secure-storage entry {}", secret_id.to_string()), error);
        }
        throw error;
    }
}

}  // namespace korvale::logbooks
