#pragma once
// File writes that never leave a half-written file behind.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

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

// The refusal of a file this process holds, naming it, in the operator's
// language.
class HeldFile : public Error {
public:
    explicit HeldFile(const std::filesystem::path& path);
};

// The readers below refuse a file this process holds a record lock on, and
// read in a thread whose descriptor table is its own. Closing any
// descriptor of a file ends every POSIX record lock the process holds on
// it: a store, its -wal or its -shm read and closed in the process's table
// would lose the locks of the connections still open on it, and another
// program closing the store would then take the write-ahead log from under
// them. They throw an Error when /proc cannot tell whether the file is held.

// What refused reading path with err, as read_regular sets it: HeldFile for
// a file this process holds; none for any other error, which the caller
// tells in its own words.
std::optional<HeldFile> held_refusal(const std::filesystem::path& path, int err);

// Up to limit bytes from the start of a regular file, opened without
// waiting (a named pipe is refused before it is read, so it holds no reader
// up); none with the system's error number in err, EBUSY for a file held
// here.
std::optional<std::string> read_regular(const std::filesystem::path& path, std::size_t limit, int& err);

// Reads a whole file of at most max_bytes; a larger file is refused with an
// Error naming the limit, and a file this process holds with HeldFile.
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
