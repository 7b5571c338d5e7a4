#pragma once
// Opening, creating and migrating a logbook database file.
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "base/ids.hpp"
#include "base/secret.hpp"
#include "platform/secure_storage.hpp"
#include "store/store.hpp"

namespace korvale::logbooks {

using store::Store;

inline constexpr std::string_view kDatabaseFile = "korvale.sqlite3";
// The database and its SQLite sidecars, in the order they are moved or
// removed together.
inline constexpr std::array<std::string_view, 4> kDatabaseFiles = {kDatabaseFile, "korvale.sqlite3-wal",
                                                                   "korvale.sqlite3-shm", "korvale.sqlite3-journal"};

// Opens an existing logbook database in folder, checks its version and
// identity on a read-only probe, then migrates it to the current schema.
Store open_store(const std::filesystem::path& folder, std::shared_ptr<platform::IdentityStore> identity_store);

// A step a logbook's store takes once in its life, after it was created or
// migrated, that needs more than the schema (the subsystems above storage
// give them). Done is a meta row under done_key: the step writes it when it
// has run to its end, or the runner does after it.
struct OpeningStep {
    std::string_view done_key;
    void (*run)(Store& store);
};

// Runs, in order, each step whose row is missing. A failing step stops the
// run with its error; the steps after it wait for the next run.
void run_opening_steps(Store& store, std::span<const OpeningStep> steps);

// A collection this device founds (or refounds from a recovery kit).
struct NewCollection {
    Uuid collection;
    SecretBytes authority_secret;  // 64 hex digits
};

// Creates the database and this device's identity; with a new collection
// also its context and self-grant. A failure leaves no file or entry behind,
// or names the one it could not remove.
std::pair<Store, Uuid> create_store(const std::filesystem::path& folder, std::string_view device_name,
                                    const std::optional<NewCollection>& collection,
                                    std::shared_ptr<platform::IdentityStore> identity_store);

// create_store with a fresh collection when found_collection is set.
Store init_store(const std::filesystem::path& folder, std::string_view device_name, bool found_collection,
                 std::shared_ptr<platform::IdentityStore> identity_store);

}  // namespace korvale::logbooks
