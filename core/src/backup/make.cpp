#include "backup/make.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "backup/messages.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/hash.hpp"
#include "network/route_address.hpp"
#include "projection/feed.hpp"
#include "projection/rebuild.hpp"
#include "store/authorize.hpp"
#include "store/bundle.hpp"
#include "store/export.hpp"
#include "store/settings.hpp"

namespace korvale::backup {

namespace fs = std::filesystem;

namespace {

constexpr int kTemporaryNameTries = 16;
constexpr std::string_view kNameAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string folder_part(std::string_view name, const Uuid& id) {
    std::string part = fmt::format("{}--{}", network::safe_file_name(name), id.to_string());
    if (!files::is_safe_component(part)) throw Error("unsafe backup folder name");
    return part;
}

Error folder_error(const fs::path& folder) { return Error(format(text::kFolderUnavailable, folder.string())); }
Error folder_error(const fs::path& folder, const Error& cause) {
    return Error(format(text::kFolderUnavailable, folder.string()), cause);
}

bool is_own_backup(const fs::path& file, const Uuid& collection, const Uuid& device) {
    if (file.extension() != ".korvale") return false;
    const auto entry = read_backup_dir_entry(file);
    return entry && entry->body.collection == collection && entry->body.device == device;
}

// A backup never vouches for records that do not verify, nor for an ADIF
// file made from views that do not match their digests.
void check_store_verifies(store::Connection& c, const store::Context& context, const store::Bundle& records) {
    if (const auto damaged = projection::damaged_views(c); !damaged.empty())
        throw Error(format(text::kViewsDamaged, damaged.size()));
    try {
        store::verify_event_set(context, records, nullptr, store::Parallelism{}, projection::carried_out_purges(c));
    } catch (const Error& e) {
        throw Error(tr(text::kStoreDoesNotVerify), e);
    }
}

}  // namespace

std::unique_lock<std::mutex> lock_backups() {
    static std::mutex backup_lock;
    return std::unique_lock(backup_lock);
}

std::string backup_stem(UtcTime t, const Uuid& id) {
    const Date d = date_of(t);
    const std::int64_t day_seconds = ((t.seconds % 86400) + 86400) % 86400;
    return fmt::format("{:04}-{:02}-{:02} {:02}-{:02}-{:02}.{:09}--{}", d.year, d.month, d.day, day_seconds / 3600,
                       day_seconds / 60 % 60, day_seconds % 60, t.nanos, id.to_string());
}

fs::path logbook_backup_folder(const fs::path& backup_folder, std::string_view device_name, const Uuid& device,
                               std::string_view logbook_name, const Uuid& collection) {
    return backup_folder / "korvale" / folder_part(device_name, device) / folder_part(logbook_name, collection);
}

void write_partial_then_rename(const fs::path& target, std::string_view bytes) {
    const fs::path folder = target.parent_path();
    if (folder.empty()) throw Error("backup path has no parent");
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::string name = ".korvale-";
        for (auto b : random_bytes(6)) name += kNameAlphabet[b % kNameAlphabet.size()];
        name += ".partial";
        const fs::path temp = folder / name;
        if (!files::write_new_synced(temp, bytes)) continue;
        try {
            files::move_no_replace(temp, target);
        } catch (...) {
            std::error_code ec;
            fs::remove(temp, ec);
            throw;
        }
        return;
    }
    throw Error("too many temporary files exist");
}

void prune_backups(const fs::path& folder, const Uuid& collection, const Uuid& device, const fs::path& keep) {
    std::error_code ec;
    std::vector<fs::path> own;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path() != keep && is_own_backup(it->path(), collection, device)) own.push_back(it->path());
    std::sort(own.begin(), own.end(), std::greater<>());
    const std::size_t others_kept = kBackupsKept - 1;
    for (std::size_t i = others_kept; i < own.size(); ++i) {
        fs::path adif = own[i];
        adif.replace_extension(".adi");
        std::error_code ignored;
        fs::remove(own[i], ignored);
        fs::remove(adif, ignored);
    }
}

CheckReport write_backup(store::Store& store, const fs::path& backup_folder, std::string_view display_name,
                         std::string_view adif_text, std::uint64_t contacts, const Clock& clock) {
    std::error_code ec;
    if (!fs::is_directory(backup_folder, ec)) throw folder_error(backup_folder);
    const store::DeviceSecrets keys = store::check_secure_storage(store);
    const store::Context context = store::require_context(store);
    const crypto::Device device = store::with_synced_device_name(store.connection, keys.device);

    const fs::path folder =
        logbook_backup_folder(backup_folder, device.name, device.id, display_name, context.collection);
    try {
        files::create_folders_synced(folder);
    } catch (const Error& e) {
        throw folder_error(backup_folder, e);
    }

    std::string bundle;
    {
        const store::Bundle records = store::export_bundle(store.connection);
        check_store_verifies(store.connection, context, records);
        store::write_bundle_json(records, bundle);
    }

    const UtcTime now = clock.now();
    Manifest manifest{std::string(kBackupFormat),
                      context.collection,
                      std::string(display_name),
                      device.id,
                      device.name,
                      now.seconds,
                      contacts,
                      sha256_hex(bundle),
                      sha256_hex(adif_text)};
    std::string file_text = write_signed_manifest(std::move(manifest), keys.secrets.signing_secret.text());
    file_text += '\n';
    file_text += bundle;

    const std::string stem = backup_stem(now, new_uuid_v4());
    const fs::path file = folder / (stem + ".korvale");
    try {
        write_partial_then_rename(folder / (stem + ".adi"), adif_text);
        write_partial_then_rename(file, file_text);
    } catch (const Error& e) {
        throw folder_error(backup_folder, e);
    }
    // The records were verified above; what is read back is checked to be
    // those bytes, signed.
    CheckReport report = verify_backup(file, context).report;
    prune_backups(folder, context.collection, device.id, file);
    return report;
}

}  // namespace korvale::backup
