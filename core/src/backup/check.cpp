/*
 * Reads a backup back as one manifest line followed by a bundle, and decides whether the two
 * belong together and come from a granted device. verify_backup does the full check, and
 * check_backup_file adds the event set on top of it. find_backups takes a cheaper path: walk
 * collects candidates through read_backup_dir_entry, which parses the first line but checks
 * neither digest nor signature. What a search lists is therefore only what the files claim, until
 * verify_backup has passed them.
 */
#include "backup/check.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "backup/messages.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/hash.hpp"
#include "crypto/envelope.hpp"
#include "store/authorize.hpp"
#include "store/verify.hpp"

namespace korvale::backup {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFirstLineLimit = 65536;
// Levels below the starting folder: walk is entered with 3 and descends with 2, 1 and 0, and at 0
// it still reads files but enters no further folder.
constexpr int kWalkDepth = 3;

// A regular file whole. Anything else is refused before it is read: a
// named pipe where a backup or its ADIF file is looked for would hold the
// reader (and with it the backup lock) until something writes. A file this
// process holds a lock on (a hard link to a store named as a backup) is
// never read: closing it would end the locks.
std::optional<std::string> read_whole(const fs::path& path, int& err) {
    return files::read_regular(path, std::string::npos, err);
}

// One text for every mismatch from the bundle digest onwards; the second form keeps the underlying
// error as its cause.
Error changed() { return Error(tr(text::kChanged)); }
Error changed(const Error& cause) { return Error(tr(text::kChanged), cause); }

void walk(const fs::path& dir, int depth, std::vector<FoundBackup>& out) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    // Directory order is unspecified, so sorting by path makes the result repeatable and gives
    // find_backups its order for equal times.
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        std::error_code kind_ec;
        // Tested before the extension, so a folder named like a backup is searched, not read as
        // one.
        if (fs::is_directory(entry, kind_ec)) {
            if (depth > 0) walk(entry, depth - 1, out);
            continue;
        }
        if (kind_ec || entry.extension() != ".korvale") continue;
        auto signed_manifest = read_backup_dir_entry(entry);
        if (!signed_manifest) continue;
        const Manifest& m = signed_manifest->body;
        out.push_back({entry.string(), m.logbook, m.device_name, m.collection, m.created_at, m.contacts});
    }
}

}  // namespace

bool adif_matches(std::string_view adif_sha256, std::string_view adif_bytes) {
    return sha256_hex(adif_bytes) == adif_sha256;
}

// The order of the checks matters. The manifest is only a claim at first: its digest ties the
// bundle to it, the bundle then supplies the signer's grant, the grant is checked against the
// context, and only then is its key used on the manifest's signature.
BackupCheck verify_backup(const fs::path& file, const store::Context& context) {
    int err = 0;
    const auto bytes = read_whole(file, err);
    if (!bytes) {
        const std::string top = format(text::kCannotRead, file.string());
        // A refusal from held_refusal becomes the cause in place of the plain errno text.
        if (auto held = files::held_refusal(file, err)) throw Error(top, *held);
        throw Error(top, Error(std::strerror(err)));
    }
    const auto newline = bytes->find('\n');
    if (newline == std::string::npos) throw Error(tr(text::kNotABackup));
    const std::string_view whole(*bytes);
    SignedManifest envelope;
    try {
        envelope = parse_signed_manifest(as_bytes(whole.substr(0, newline)));
    } catch (const Error& e) {
        throw Error(tr(text::kNotABackup), e);
    }
    const Manifest& m = envelope.body;
    if (m.format != kBackupFormat) throw Error(tr(text::kNotABackup));
    // Compared before the digest and the grant, so that a backup of another collection gets its
    // own message and is not reported as changed.
    if (m.collection != context.collection) throw Error(tr(text::kOtherLogbook));
    // The digest covers what follows the newline, not the newline itself: with the newline at
    // offset 900 the bundle starts at 901.
    const std::string_view tail = whole.substr(newline + 1);
    if (sha256_hex(tail) != m.bundle_sha256) throw changed();
    store::Bundle bundle;
    try {
        bundle = store::read_bundle_slice(as_bytes(tail));
    } catch (const Error& e) {
        throw changed(e);
    }
    const auto grant = std::find_if(bundle.grants.begin(), bundle.grants.end(),
                                    [&](const store::SignedGrant& g) { return g.body.device.id == m.device; });
    if (grant == bundle.grants.end()) throw changed();
    try {
        store::check_record_device(*grant, context);
    } catch (const Error& e) {
        throw changed(e);
    }
    try {
        crypto::verify_manifest_envelope(envelope, grant->body.device.signing_key);
    } catch (const Error& e) {
        throw changed(e);
    }
    fs::path adif_path = file;
    adif_path.replace_extension(".adi");
    int adif_err = 0;
    std::optional<bool> adif;
    // Stays none when the file cannot be read, and is false when it was read but its digest
    // differs; neither refuses the backup.
    if (const auto adif_bytes = read_whole(adif_path, adif_err)) adif = adif_matches(m.adif_sha256, *adif_bytes);
    return BackupCheck{CheckReport{file.string(), m.created_at, m.contacts, adif}, std::move(bundle)};
}

CheckReport check_backup_file(const fs::path& file, const store::Context& context) {
    BackupCheck check = verify_backup(file, context);
    try {
        store::verify_event_set(context, check.bundle, nullptr);
    } catch (const Error& e) {
        throw Error(tr(text::kEventsDoNotVerify), e);
    }
    return std::move(check.report);
}

store::Bundle read_verified_bundle(const fs::path& file, const store::Context& context) {
    return std::move(verify_backup(file, context).bundle);
}

std::optional<SignedManifest> read_backup_dir_entry(const fs::path& file) {
    int err = 0;
    auto read = files::read_regular(file, kFirstLineLimit, err);
    if (!read) return std::nullopt;
    std::string& line = *read;
    // With no newline in the bytes read, all of them count as the line, whereas verify_backup
    // refuses such a file. A manifest longer than the limit arrives cut short, fails to parse and
    // gives none.
    if (const auto newline = line.find('\n'); newline != std::string::npos) line.resize(newline);
    while (!line.empty() && std::string_view(" \t\n\f\r").find(line.back()) != std::string_view::npos) line.pop_back();
    try {
        auto envelope = parse_signed_manifest(as_bytes(line));
        if (envelope.body.format != kBackupFormat) return std::nullopt;
        return envelope;
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::vector<FoundBackup> find_backups(const fs::path& folder) {
    std::vector<FoundBackup> out;
    walk(folder, kWalkDepth, out);
    // Has to be a stable sort: backups with the same created_at keep the order in which walk found
    // them.
    std::stable_sort(out.begin(), out.end(),
                     [](const FoundBackup& a, const FoundBackup& b) { return a.created_at > b.created_at; });
    return out;
}

}  // namespace korvale::backup
