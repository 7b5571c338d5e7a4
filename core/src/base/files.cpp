#include "base/files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// Without /proc, whether this process holds the file cannot be told, and
// that is the error: a refusal would blame korvale for every file.
[[noreturn]] void cannot_tell(const fs::path& path, const std::string& list, int err) {
    throw Error(fmt::format("cannot tell whether korvale itself holds {}: cannot read {}: {}", path.string(), list,
                            std::strerror(err)));
}

// Whether descriptor `fd`, of the table whose fdinfo folder is open as
// `fdinfo`, took a POSIX record lock that is still held. Its fdinfo lists,
// one "lock:" line each ("lock:\t1: POSIX  ADVISORY  READ 4242
// fe:00:10953121 128 128"), the locks taken through that very open file
// description by that table: the kernel picks them, not a process number,
// which a PID namespace would change. Locks of open file descriptions
// (OFDLCK) and flock locks end only with their own description and are left
// out. The whole list is made at the first read, so it reads as one.
bool holds_posix_lock(int fdinfo, const char* fd) {
    const Fd info(::openat(fdinfo, fd, O_RDONLY | O_CLOEXEC));
    if (info.get() < 0) return false;  // closed meanwhile: it holds nothing now
    std::string listed;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(info.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        listed.append(buffer, static_cast<std::size_t>(n));
    }
    for (std::string_view rest(listed); !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        if (!line.starts_with("lock:")) continue;
        // "lock:", the lock's number, its kind.
        const std::vector<std::string_view> words = text::split_white_space(line);
        if (words.size() >= 3 && words[2] == "POSIX") return true;
    }
    return false;
}

// Whether the descriptor table at `table` (a thread's folder in /proc)
// holds a POSIX record lock on the file st describes. Closing any of its
// descriptors of a file ends every such lock it holds on it, so a lock that
// is there was taken through a descriptor still open in it: each one open
// on the file is asked. Their files are looked at as the kernel keeps them
// (a file of a network file system is not asked again), compared as stat
// gives both.
bool held_by(const fs::path& path, const struct stat& st, const std::string& table) {
    const std::string fd_folder = table + "/fd";
    DIR* const fds = ::opendir(fd_folder.c_str());
    if (fds == nullptr) cannot_tell(path, fd_folder, errno);
    const std::unique_ptr<DIR, int (*)(DIR*)> closed_at_return(fds, ::closedir);
    const std::string fdinfo_folder = table + "/fdinfo";
    const Fd fdinfo(::open(fdinfo_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fdinfo.get() < 0) cannot_tell(path, fdinfo_folder, errno);
    const int dir = ::dirfd(fds);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(fds);
        if (entry == nullptr) {
            if (errno != 0) cannot_tell(path, fd_folder, errno);
            return false;
        }
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        // Closed meanwhile, it holds nothing now.
        struct statx other {};
        if (::statx(dir, entry->d_name, AT_STATX_DONT_SYNC, STATX_INO, &other) != 0) continue;
        if (::makedev(other.stx_dev_major, other.stx_dev_minor) != st.st_dev || other.stx_ino != st.st_ino) continue;
        if (holds_posix_lock(fdinfo.get(), entry->d_name)) return true;
    }
}

// Gives the reading thread a descriptor table of its own; false when it
// shares the process's. The close of a descriptor ends the POSIX locks that
// its own table holds on the file, and this one holds none: a file that
// korvale starts to hold while it is read here (a logbook opened meanwhile)
// keeps its locks when the reader closes it. CLOSE_RANGE_UNSHARE copies
// none of the process's descriptors into the new table; where the kernel
// lacks it, unshare copies them all, and the copies go with the thread,
// ending no lock either. Where neither is allowed, the check before opening
// is what keeps the locks.
bool own_descriptor_table() noexcept {
    return ::close_range(0, ~0U, CLOSE_RANGE_UNSHARE) == 0 || ::unshare(CLONE_FILES) == 0;
}

// Whether any owner other than the calling thread's table holds a record
// lock on the file of fd, or the kernel cannot tell.
bool locked_by_others(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

// In the reading thread: the file at path is looked at through an O_PATH
// descriptor, whose close ends no lock, and opened through that same
// descriptor, so what is read is what was looked at. In a table of its own
// a regular file is opened first, harmlessly: the process's table is
// another owner there, so a file that no one locks, nearly every file
// picked, needs no walk over the process's descriptors. Answers read's
// answer or the system's error number, EBUSY for a file the asking thread's
// table holds; `asker` is its folder in /proc, empty when unknown (with the
// error number of its look-up in asker_err).
int open_and_read(const fs::path& path, int flags, const std::string& asker, int asker_err, bool own_table,
                  const std::function<int(int)>& read) {
    const int located = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (located < 0) return errno;
    const Fd looked_at(located);
    struct stat st {};
    if (::fstat(located, &st) != 0) return errno;
    if (asker.empty()) cannot_tell(path, "/proc/thread-self", asker_err);
    const bool open_first = own_table && S_ISREG(st.st_mode);
    if (!open_first && held_by(path, st, asker)) return EBUSY;
    const std::string again = fmt::format("/proc/thread-self/fd/{}", located);
    const Fd fd(::open(again.c_str(), O_RDONLY | O_CLOEXEC | (flags & ~(O_ACCMODE | O_CREAT | O_TRUNC))));
    if (fd.get() < 0) return errno;
    if (open_first && locked_by_others(fd.get()) && held_by(path, st, asker)) return EBUSY;
    return read(fd.get());
}

// Opens path for reading (O_RDONLY with the given flags, O_CLOEXEC added)
// unless the calling thread's descriptor table holds a record lock on it,
// and runs read on the descriptor in a thread of its own, which closes it
// there. Answers read's answer or the system's error number, EBUSY for a
// file held here; what read throws is thrown here.
int read_unheld(const fs::path& path, int flags, const std::function<int(int)>& read) {
    // The asking thread as /proc numbers it, which in a PID namespace is
    // not what gettid says.
    char link[64];
    const ssize_t n = ::readlink("/proc/thread-self", link, sizeof link);
    const int asker_err = n < 0 ? errno : ENAMETOOLONG;
    const std::string asker = n > 0 && n < static_cast<ssize_t>(sizeof link)
                                  ? "/proc/" + std::string(link, static_cast<std::size_t>(n))
                                  : std::string();
    int answer = 0;
    std::exception_ptr thrown;
    try {
        std::thread reader([&]() noexcept {
            try {
                const bool own_table = own_descriptor_table();
                answer = open_and_read(path, flags, asker, asker_err, own_table, read);
            } catch (...) {
                thrown = std::current_exception();
            }
        });
        reader.join();
    } catch (const std::system_error& e) {
        return e.code().value();  // no thread to read in
    }
    if (thrown) std::rethrow_exception(thrown);
    return answer;
}

}  // namespace

HeldFile::HeldFile(const fs::path& path) : Error(format(kHeldFile, path.string())) {}

std::optional<HeldFile> held_refusal(const fs::path& path, int err) {
    if (err != EBUSY) return std::nullopt;
    return HeldFile(path);
}

std::optional<std::string> read_regular(const fs::path& path, std::size_t limit, int& err) {
    std::string bytes;
    err = read_unheld(path, O_NONBLOCK, [&](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) return errno;
        if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        char buffer[65536];
        while (bytes.size() < limit) {
            const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return 0;
    });
    if (err != 0) return std::nullopt;
    return bytes;
}

std::string read_capped(const fs::path& path, std::size_t max_bytes) {
    auto too_large = [&] {
        return Error(fmt::format("cannot read {}: larger than the limit of {} bytes", path.string(), max_bytes));
    };
    std::string out;
    const int err = read_unheld(path, 0, [&](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_bytes)
            throw too_large();
        // The size may change while reading, and pipes have none: read one
        // byte past the limit to know.
        char buf[65536];
        for (;;) {
            const std::size_t want = std::min(sizeof buf, max_bytes - out.size() + 1);
            const ssize_t n = ::read(fd, buf, want);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail("read", path, errno);
            }
            if (n == 0) break;
            out.append(buf, static_cast<std::size_t>(n));
            if (out.size() > max_bytes) throw too_large();
        }
        return 0;
    });
    if (err != 0) {
        if (auto held = held_refusal(path, err)) throw *held;
        fail("open", path, err);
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
