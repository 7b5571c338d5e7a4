#include "backup/attempt.hpp"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "backup/make.hpp"
#include "base/error.hpp"

namespace korvale::backup {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordPrefix = ".korvale-";
constexpr std::string_view kRecordSuffix = ".attempt";
constexpr std::string_view kHeader = "korvale-backup-attempt/1\n";
constexpr std::string_view kPartialLine = "partial ";
constexpr std::size_t kRecordLimit = 64 * 1024;

class Fd {
public:
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&&) = delete;
    Fd(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

[[noreturn]] void fail(std::string_view what, const fs::path& path, int err) {
    throw Error(fmt::format("cannot {} {}: {}", what, path.string(), std::strerror(err)));
}

void write_all(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("write", path, n < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fdatasync(fd) != 0) fail("flush", path, errno);
}

void sync_folder(const fs::path& folder) {
    const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0) fail("flush", folder, errno);
}

std::string read_record(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0; text.size() < kRecordLimit;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return text;
}

// What a record says. Empty when the attempt died before its header was
// written (it made no file then); none when the text is no record of ours,
// which is then left as it is.
struct Noted {
    bool started = false;
    std::vector<std::string> partials;
};

std::optional<Noted> read_noted(std::string_view text) {
    Noted noted;
    if (!text.starts_with(kHeader)) {
        if (kHeader.starts_with(text)) return noted;
        return std::nullopt;
    }
    noted.started = true;
    text.remove_prefix(kHeader.size());
    // A line cut short was being written when the attempt died: its file
    // was never created.
    for (auto end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        if (!line.starts_with(kPartialLine)) return std::nullopt;
        const std::string_view name = line.substr(kPartialLine.size());
        if (!is_partial_name(name)) return std::nullopt;
        noted.partials.emplace_back(name);
    }
    return noted;
}

struct AttemptRecord {
    fs::path path;
    std::string stem;
    Fd fd;  // holds the lock of a dead attempt's record while it is cleared
    Noted noted;
    bool live = false;
};

// The records in folder, each tried with a lock that never waits: held by
// someone else means live. A record taken here that was removed or replaced
// meanwhile is someone else's sweep's, and is left out.
std::vector<AttemptRecord> records_in(const fs::path& folder) {
    std::vector<AttemptRecord> records;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (!is_attempt_name(name) || !it->is_regular_file(kind) || it->is_symlink(kind)) continue;
        Fd fd(::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) continue;
        AttemptRecord record{
            it->path(),
            name.substr(kRecordPrefix.size(), name.size() - kRecordPrefix.size() - kRecordSuffix.size()),
            std::move(fd),
            {},
            false};
        if (::flock(record.fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) continue;
            record.live = true;
            record.noted = read_noted(read_record(record.fd.get())).value_or(Noted{});
            records.push_back(std::move(record));
            continue;
        }
        struct stat held {};
        struct stat there {};
        if (::fstat(record.fd.get(), &held) != 0 || held.st_nlink == 0 || !S_ISREG(held.st_mode) ||
            ::lstat(record.path.c_str(), &there) != 0 || there.st_ino != held.st_ino || there.st_dev != held.st_dev)
            continue;
        auto noted = read_noted(read_record(record.fd.get()));
        if (!noted) continue;
        record.noted = std::move(*noted);
        records.push_back(std::move(record));
    }
    return records;
}

void remove_file(const fs::path& path) {
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() == fs::file_type::regular) fs::remove(path, ec);
}

bool missing(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::not_found;
}

}  // namespace

bool is_attempt_name(std::string_view name) noexcept {
    if (name.size() <= kRecordPrefix.size() + kRecordSuffix.size() || !name.starts_with(kRecordPrefix) ||
        !name.ends_with(kRecordSuffix))
        return false;
    return is_backup_stem(name.substr(kRecordPrefix.size(), name.size() - kRecordPrefix.size() - kRecordSuffix.size()));
}

Attempt::Attempt(const fs::path& folder, std::string stem)
    : path_(folder / fmt::format("{}{}{}", kRecordPrefix, stem, kRecordSuffix)), stem_(std::move(stem)) {
    Fd fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
        if (errno == EEXIST) return;
        fail("create", path_, errno);
    }
    // A sweep or a pruning that opened the record before this lock holds it
    // now, and takes it for the record of a dead attempt (a sweep removes
    // it): the record goes and another stem is drawn. A file system without
    // these locks refuses them to every process alike, and sweeps leave
    // such records alone, so the attempt goes on unheld.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::unlink(path_.c_str());
        return;
    }
    struct stat held {};
    if (::fstat(fd.get(), &held) != 0 || held.st_nlink == 0) return;
    try {
        write_all(fd.get(), kHeader, path_);
        sync_folder(folder);
    } catch (...) {
        ::unlink(path_.c_str());
        throw;
    }
    fd_ = fd.release();
}

Attempt::Attempt(Attempt&& other) noexcept
    : path_(std::move(other.path_)), stem_(std::move(other.stem_)), fd_(std::exchange(other.fd_, -1)) {}

Attempt::~Attempt() {
    if (fd_ >= 0) ::close(fd_);
}

void Attempt::throw_no_record(const fs::path& folder) {
    throw Error(fmt::format("cannot start the record of a backup in {}", folder.string()));
}

void Attempt::note_temporary(std::string_view name) {
    write_all(fd_, fmt::format("{}{}\n", kPartialLine, name), path_);
}

void Attempt::finish() noexcept {
    if (fd_ < 0) return;
    // Removed while still held: a sweep that takes the lock afterwards
    // finds the record gone and leaves it.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

std::set<std::string> live_attempt_stems(const fs::path& folder) {
    std::set<std::string> stems;
    for (const AttemptRecord& record : records_in(folder))
        if (record.live) stems.insert(record.stem);
    return stems;
}

void clear_dead_attempts(const fs::path& folder) {
    std::vector<AttemptRecord> records = records_in(folder);
    std::set<std::string> live_partials;
    for (const AttemptRecord& record : records)
        if (record.live) live_partials.insert(record.noted.partials.begin(), record.noted.partials.end());
    for (const AttemptRecord& record : records) {
        if (record.live) continue;
        for (const auto& partial : record.noted.partials)
            if (!live_partials.contains(partial)) remove_file(folder / partial);
        if (record.noted.started && missing(folder / (record.stem + ".korvale")))
            remove_file(folder / (record.stem + ".adi"));
        ::unlink(record.path.c_str());
    }
}

}  // namespace korvale::backup
