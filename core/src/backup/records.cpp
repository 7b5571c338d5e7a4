/*
 * Turns manifests and settings into JSON and back, and keeps the settings on disk. Reading falls
 * back to defaults when the file is missing or does not parse, so a caller sees only real read
 * failures as errors. Writing goes through a second file and a rename, so a reader meets either
 * the old settings or the new ones.
 */
#include "backup/records.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/files.hpp"

namespace korvale::backup {

namespace fs = std::filesystem;

std::string write_signed_manifest(Manifest manifest, std::string_view signing_secret) {
    return json::to_compact(crypto::sign_envelope(std::move(manifest), signing_secret, crypto::tag::backup));
}

SignedManifest parse_signed_manifest(ByteView line) { return json::from_bytes<SignedManifest>(line); }

Settings parse_backup_settings(ByteView bytes) { return json::from_bytes<Settings>(bytes); }

Settings read_backup_settings(const fs::path& data_folder) {
    const fs::path path = data_folder / kSettingsFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Saved at once, because building the error text below may change errno.
        const int err = errno;
        if (err == ENOENT) return {};
        throw Error(fmt::format("cannot read {}: {}", path.string(), std::strerror(err)));
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw Error(fmt::format("cannot read {}: {}", path.string(), std::strerror(errno)));
    try {
        return parse_backup_settings(as_bytes(bytes));
    } catch (const Error&) {
        return {};  // damaged settings are replaced by the next write
    }
}

void write_backup_settings(const fs::path& data_folder, const Settings& settings) {
    files::create_folders_synced(data_folder);
    // It lies in the same folder as its target, since a rename cannot cross file systems. Its
    // content is flushed before the rename, so a crash cannot leave the final name on a
    // half-written file.
    const fs::path next = data_folder / "backup.json.new";
    files::write_synced(next, json::to_pretty(settings));
    files::replace_synced(next, data_folder / kSettingsFile);
}

}  // namespace korvale::backup
