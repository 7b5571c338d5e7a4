#include "backup/make.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include <fmt/format.h>

#include "backup/messages.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/hash.hpp"
#include "network/relay_url.hpp"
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
constexpr std::string_view kPartialPrefix = ".korvale-";
constexpr std::string_view kPartialSuffix = ".partial";
constexpr std::size_t kPartialRandomLength = 6;

std::string folder_part(std::string_view name, const Uuid& id) {
    std::string part = fmt::format("{}--{}", network::safe_file_name(name), id.to_string());
    if (!files::is_safe_component(part)) throw Error("unsafe backup folder name");
    return part;
}

Error folder_error(const fs::path& folder) { return Error(format(text::kFolderUnavailable, folder.string())); }
Error folder_error(const fs::path& folder, const Error& cause) {
    return Error(format(text::kFolderUnavailable, folder.string()), cause);
}

// "2024-05-01 10-00-00.000000000--<uuid>", as backup_stem writes it.
bool is_backup_stem(std::string_view stem) {
    constexpr std::string_view shape = "0000-00-00 00-00-00.000000000--";
    constexpr std::size_t kUuidLength = 36;
    if (stem.size() != shape.size() + kUuidLength) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = stem[i] >= '0' && stem[i] <= '9';
        if (shape[i] == '0' ? !digit : stem[i] != shape[i]) return false;
    }
    return parse_uuid(stem.substr(shape.size())).has_value();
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

void write_partial_then_rename(const fs::path& target, std::string_view bytes, const std::function<void()>& written) {
    const fs::path folder = target.parent_path();
    if (folder.empty()) throw Error("backup path has no parent");
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::string name(kPartialPrefix);
        for (auto b : random_bytes(kPartialRandomLength)) name += kNameAlphabet[b % kNameAlphabet.size()];
        name += kPartialSuffix;
        const fs::path temp = folder / name;
        if (!files::write_new_synced(temp, bytes)) continue;
        try {
            if (written) written();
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

bool is_partial_name(std::string_view name) noexcept {
    if (name.size() != kPartialPrefix.size() + kPartialRandomLength + kPartialSuffix.size() ||
        !name.starts_with(kPartialPrefix) || !name.ends_with(kPartialSuffix))
        return false;
    return name.substr(kPartialPrefix.size(), kPartialRandomLength).find_first_not_of(kNameAlphabet) ==
           std::string_view::npos;
}

void remove_backup_leftovers(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> dead;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        if (is_partial_name(file.filename().string())) {
            dead.push_back(file);
        } else if (file.extension() == ".adi" && is_backup_stem(file.stem().string())) {
            fs::path backup = file;
            backup.replace_extension(".korvale");
            std::error_code missing;
            if (!fs::exists(backup, missing) && !missing) dead.push_back(file);
        }
    }
    for (const auto& file : dead) fs::remove(file, ec);
}

void remove_device_backup_leftovers(const fs::path& backup_folder, const Uuid& device) {
    const std::string suffix = "--" + device.to_string();
    std::error_code ec;
    for (fs::directory_iterator it(backup_folder / "korvale", ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->path().filename().string().ends_with(suffix)) continue;
        std::error_code inner;
        for (fs::directory_iterator logbook(it->path(), inner); !inner && logbook != end; logbook.increment(inner))
            if (logbook->is_directory(inner)) remove_backup_leftovers(logbook->path());
    }
}

void prune_backups(const fs::path& folder, const Uuid& collection, const Uuid& device, const fs::path& keep) {
    std::error_code ec;
    std::vector<fs::path> own;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path() != keep && is_own_backup(it->path(), collection, device)) own.push_back(it->path());
    std::sort(own.begin(), own.end(), std::greater<>());
    const std::size_t others_kept = keep.empty() ? kBackupsKept : kBackupsKept - 1;
    for (std::size_t i = others_kept; i < own.size(); ++i) {
        fs::path adif = own[i];
        adif.replace_extension(".adi");
        std::error_code ignored;
        fs::remove(own[i], ignored);
        fs::remove(adif, ignored);
    }
}

CheckReport write_backup(store::Store& store, const fs::path& backup_folder, std::string_view display_name,
                         std::string_view adif_text, std::uint64_t contacts, const Clock& clock,
                         const BackupSteps& steps) {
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
    // What killed backups left goes first: their temporary files and lone
    // ADIF files, and the whole backups they placed but never pruned
    // against, so kills in a row never pile up more than the backups kept.
    remove_backup_leftovers(folder);
    prune_backups(folder, context.collection, device.id, {});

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
    const auto step = [&](BackupStep reached) {
        if (steps) steps(reached);
    };
    try {
        write_partial_then_rename(folder / (stem + ".adi"), adif_text, [&] { step(BackupStep::adif_written); });
        step(BackupStep::adif_placed);
        write_partial_then_rename(file, file_text, [&] { step(BackupStep::backup_written); });
        step(BackupStep::backup_placed);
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
