#pragma once
// File writes that never leave a half-written file behind.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvale::files {

// Writes to a temporary name in the same folder, flushes and fsyncs it,
// renames it into place and fsyncs the folder. On failure the old file is
// whole and the temporary file is gone. Throws korvale::Error.
void write_atomic(const std::filesystem::path& path, std::string_view contents);

// Where the caller fixes the temporary name itself: writes the whole file
// (created or truncated) and flushes it to disk before returning.
void write_synced(const std::filesystem::path& path, std::string_view contents);
// Creates path only if nothing is there (false then, nothing written),
// writes the whole contents and flushes them to disk. A failed write
// removes the file it created.
bool write_new_synced(const std::filesystem::path& path, std::string_view contents);
// Creates folder and any missing parents (mode 0700), flushing the folder
// that holds each one made, so that they survive a crash.
void create_folders_synced(const std::filesystem::path& folder);
// The same without the flushes; a failure is the system's error text.
void create_private_folders(const std::filesystem::path& folder);
// Renames from over to (replacing it) and flushes the folder of to.
void replace_synced(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves from to to, refusing to replace an existing to (renameat2 with
// RENAME_NOREPLACE). Throws korvale::Error; "already exists" when to exists.
void move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Opens an existing file for writing, flushes it to disk and closes it.
void sync_file(const std::filesystem::path& path);

// Reads a whole file of at most max_bytes; a larger file is refused with an
// Error naming the limit.
std::string read_capped(const std::filesystem::path& path, std::size_t max_bytes);

// A path component taken from outside input: non-empty, not "." or "..",
// no "/" and no NUL.
bool is_safe_component(std::string_view name) noexcept;

// Characters of a text made safe for a file name. Neither makes a whole
// name safe ("..", a trailing dot, an empty result pass): callers check the
// result with is_safe_component and join it under a folder of their own.
// file_stem_char keeps letters and digits of any script and "-", and turns
// everything else into "_".
char32_t file_stem_char(char32_t c) noexcept;
// file_name_char turns the characters that file systems refuse
// (" * / : < > ? \ |) and the C0 and C1 controls into "-".
char32_t file_name_char(char32_t c) noexcept;

}  // namespace korvale::files
