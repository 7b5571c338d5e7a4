#include "base/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"

namespace korvale::files {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int err) {
    throw Error(fmt::format("cannot {} {}: {}", what, path.string(), std::strerror(err)));
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closing reports write-back errors some file systems only give here.
    int close() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

fs::path folder_of(const fs::path& path) {
    fs::path dir = path.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

void sync_folder(const fs::path& dir) {
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) fail("open folder", dir, errno);
    if (::fsync(fd.get()) != 0) fail("flush folder", dir, errno);
}

void write_all(int fd, std::string_view data, const fs::path& path) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write", path, errno);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void sync_and_close(Fd& fd, const fs::path& path) {
    if (::fsync(fd.get()) != 0) fail("flush", path, errno);
    if (fd.close() != 0) fail("close", path, errno);
}

void flush_and_close(Fd& fd, std::string_view contents, const fs::path& path) {
    write_all(fd.get(), contents, path);
    sync_and_close(fd, path);
}

}  // namespace

void write_atomic(const fs::path& path, std::string_view contents) {
    const fs::path dir = folder_of(path);
    // A random suffix, created exclusively: two writers never share a
    // temporary, and a stale one from a crash is never reused.
    fs::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 8 && raw < 0; ++attempt) {
        temp = dir / fmt::format(".{}.tmp-{}", path.filename().string().substr(0, 200), hex_encode(random_bytes(6)));
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (raw < 0 && errno != EEXIST) fail("create", temp, errno);
    }
    if (raw < 0) fail("create", temp, EEXIST);
    Fd fd(raw);
    try {
        // A replaced file keeps its permissions; a new one stays private.
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd.get(), old.st_mode & 07777);
        flush_and_close(fd, contents, temp);
        if (::rename(temp.c_str(), path.c_str()) != 0) fail("replace", path, errno);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    sync_folder(dir);
}

void write_synced(const fs::path& path, std::string_view contents) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) fail("create", path, errno);
    flush_and_close(fd, contents, path);
}

bool write_new_synced(const fs::path& path, std::string_view contents) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        if (errno == EEXIST) return false;
        fail("create", path, errno);
    }
    try {
        flush_and_close(fd, contents, path);
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
    return true;
}

namespace {

// The folders missing on the way to folder, outermost first.
std::vector<fs::path> missing_folders(const fs::path& folder) {
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) break;
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    std::reverse(missing.begin(), missing.end());
    return missing;
}

// Logbooks, backups and keys are the operator's alone: no other account on
// the machine may list them.
constexpr mode_t kPrivateFolderMode = 0700;

}  // namespace

void create_folders_synced(const fs::path& folder) {
    for (const fs::path& p : missing_folders(folder)) {
        if (::mkdir(p.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) fail("create folder", p, errno);
        sync_folder(folder_of(p));
    }
}

void create_private_folders(const fs::path& folder) {
    for (const fs::path& p : missing_folders(folder))
        if (::mkdir(p.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) throw os_error(errno);
}

void replace_synced(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) fail("replace", to, errno);
    sync_folder(folder_of(to));
}

void move_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        int err = errno;
        // Some file systems lack the flag; a hard link refuses an existing
        // target just the same.
        if (err == EINVAL || err == ENOSYS) {
            if (::link(from.c_str(), to.c_str()) == 0) {
                ::unlink(from.c_str());
                err = 0;
            } else {
                err = errno;
            }
        }
        if (err == EEXIST)
            throw Error(
                fmt::format("cannot move {} to {}: {} already exists", from.string(), to.string(), to.string()));
        if (err != 0)
            throw Error(fmt::format("cannot move {} to {}: {}", from.string(), to.string(), std::strerror(err)));
    }
    sync_folder(folder_of(to));
}

void sync_file(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0) fail("open", path, errno);
    sync_and_close(fd, path);
}

namespace {

constexpr Message kHeldFile{"{} jest w użyciu przez samego korvalea i nie zostanie odczytany.",
                            "{} is in use by korvale itself and is not read."};

// Without the kernel's lists, whether this process holds the file cannot be
// told: reading it might end the locks, and not reading it would blame
// korvale for every file.
[[noreturn]] void cannot_tell(const fs::path& path, const char* list, int err) {
    throw Error(fmt::format("cannot tell whether korvale itself holds {}: cannot read {}: {}", path.string(), list,
                            std::strerror(err)));
}

// Whether this process holds a POSIX record lock on a file of st's inode
// number. The kernel lists every lock in /proc/locks, one a line:
// "1: POSIX  ADVISORY  READ 4242 fe:00:10953121 128 128", with the owner's
// process id and the file's device and inode; a waiter's line carries "->"
// after its number. Locks of open file descriptions (OFDLCK) and flock
// locks end only with their own description, and are left out. The device
// is not compared: on some file systems (btrfs subvolumes) it is not the one
// stat gives. Without the list nothing can be told, and that is the error.
bool locked_here(const fs::path& path, const struct stat& st) {
    std::FILE* in = std::fopen("/proc/locks", "re");
    if (in == nullptr) cannot_tell(path, "/proc/locks", errno);
    const std::string pid = std::to_string(::getpid());
    const std::string inode = ":" + std::to_string(st.st_ino);
    char line[512];
    std::vector<std::string_view> words;
    bool locked = false;
    while (!locked && std::fgets(line, sizeof line, in) != nullptr) {
        // Nearly every line is of another file: only those naming the inode
        // number are split.
        if (std::string_view(line).find(inode) == std::string_view::npos) continue;
        words.clear();
        for (std::string_view rest(line); !rest.empty();) {
            const auto start = rest.find_first_not_of(" \t\n");
            if (start == std::string_view::npos) break;
            rest.remove_prefix(start);
            const auto end = std::min(rest.find_first_of(" \t\n"), rest.size());
            if (rest.substr(0, end) != "->") words.push_back(rest.substr(0, end));
            rest.remove_prefix(end);
        }
        locked = words.size() >= 6 && words[1] == "POSIX" && words[4] == pid && words[5].ends_with(inode);
    }
    std::fclose(in);
    return locked;
}

// Whether a descriptor of this process other than `except` is open on the
// file st describes, compared as stat gives both.
bool open_here(const fs::path& path, const struct stat& st, int except) {
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) cannot_tell(path, "/proc/self/fd", errno);
    const int dir = ::dirfd(fds);
    bool open = false;
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd == except || fd == dir) continue;
        struct stat other {};
        if (::fstatat(dir, entry->d_name, &other, 0) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
            open = true;
            break;
        }
    }
    ::closedir(fds);
    return open;
}

// The lock list is one short read; the walk over this process's
// descriptors, which tells the file itself, runs only when a lock of the
// same inode number is there.
bool held_here(const fs::path& path, const struct stat& st, int except) {
    return locked_here(path, st) && open_here(path, st, except);
}

}  // namespace

int open_unlocked_for_reading(const fs::path& path, int flags) {
    const int located = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (located < 0) return -1;
    const Fd looked_at(located);
    struct stat st {};
    if (::fstat(located, &st) != 0) return -1;
    if (held_here(path, st, located)) {
        errno = EBUSY;
        return -1;
    }
    const std::string again = fmt::format("/proc/self/fd/{}", located);
    return ::open(again.c_str(), O_RDONLY | O_CLOEXEC | (flags & ~(O_ACCMODE | O_CREAT | O_TRUNC)));
}

HeldFile::HeldFile(const fs::path& path) : Error(format(kHeldFile, path.string())) {}

std::optional<HeldFile> held_refusal(const fs::path& path, int err) {
    if (err != EBUSY) return std::nullopt;
    return HeldFile(path);
}

std::optional<std::string> read_regular(const fs::path& path, std::size_t limit, int& err) {
    Fd fd(open_unlocked_for_reading(path, O_NONBLOCK));
    if (fd.get() < 0) {
        err = errno;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        err = errno;
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, limit - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::string read_capped(const fs::path& path, std::size_t max_bytes) {
    Fd fd(open_unlocked_for_reading(path));
    if (fd.get() < 0) {
        const int err = errno;
        if (auto held = held_refusal(path, err)) throw *held;
        fail("open", path, err);
    }
    auto too_large = [&] {
        return Error(fmt::format("cannot read {}: larger than the limit of {} bytes", path.string(), max_bytes));
    };
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_bytes)
        throw too_large();
    // The size may change while reading, and pipes have none: read one byte
    // past the limit to know.
    std::string out;
    char buf[65536];
    for (;;) {
        const std::size_t want = std::min(sizeof buf, max_bytes - out.size() + 1);
        const ssize_t n = ::read(fd.get(), buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("read", path, errno);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > max_bytes) throw too_large();
    }
    return out;
}

bool is_safe_component(std::string_view name) noexcept {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

char32_t file_stem_char(char32_t c) noexcept { return c == U'-' || text::is_alphanumeric(c) ? c : U'_'; }

char32_t file_name_char(char32_t c) noexcept {
    switch (c) {
        case U'"':
        case U'*':
        case U'/':
        case U':':
        case U'<':
        case U'>':
        case U'?':
        case U'\\':
        case U'|': return U'-';
        default: break;
    }
    return c < 32 || (c >= 127 && c <= 159) ? U'-' : c;
}

}  // namespace korvale::files
