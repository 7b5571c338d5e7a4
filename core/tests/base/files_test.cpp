#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "support/error_of.hpp"
#include "support/lock_churn.hpp"

namespace korvale::files {
namespace {

namespace fs = std::filesystem;

class Files : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "korvale-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void put(const fs::path& p, std::string_view text) { std::ofstream(p, std::ios::binary) << text; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string error_of(const std::function<void()>& f) { return testing_support::error_of(f); }
    // A POSIX read lock on the whole file, and whether fd's lock is there.
    static bool lock_for_reading(int fd) {
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        return fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
    }
    static bool still_locked(int fd) {
        return slurp("/proc/self/fdinfo/" + std::to_string(fd)).find("lock:") != std::string::npos;
    }

    fs::path dir_;
};

TEST_F(Files, WriteAtomicCreatesAndReplacesKeepingPermissions) {
    const fs::path target = dir_ / "active";
    write_atomic(target, "first");
    EXPECT_EQ(slurp(target), "first");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // new files are private

    ::chmod(target.c_str(), 0644);
    write_atomic(target, std::string(100'000, 'x'));
    EXPECT_EQ(slurp(target), std::string(100'000, 'x'));
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(names(), std::vector<std::string>{"active"});  // no temporary left
}

TEST_F(Files, FailedWriteLeavesTheOldStateAndNoTemporary) {
    // Renaming a file over a non-empty folder fails, after the temporary
    // was fully written.
    const fs::path target = dir_ / "busy";
    fs::create_directory(target);
    put(target / "inside", "old");
    const std::string err = error_of([&] { write_atomic(target, "new"); });
    EXPECT_NE(err.find(target.string()), std::string::npos) << err;
    EXPECT_EQ(slurp(target / "inside"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"busy"});

    const fs::path missing = dir_ / "no-such-folder" / "file";
    EXPECT_NE(error_of([&] { write_atomic(missing, "x"); }).find("no-such-folder"), std::string::npos);
}

TEST_F(Files, SyncedWritesForFixedNames) {
    create_folders_synced(dir_ / "a" / "b");
    create_folders_synced(dir_ / "a" / "b");  // already there
    EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b"));
    put(dir_ / "file", "x");
    EXPECT_NE(error_of([&] { create_folders_synced(dir_ / "file" / "c"); }), "no error");

    write_synced(dir_ / "a" / "next", "longer text");
    write_synced(dir_ / "a" / "next", "short");  // truncated, not overlaid
    EXPECT_EQ(slurp(dir_ / "a" / "next"), "short");
    replace_synced(dir_ / "a" / "next", dir_ / "a" / "b" / "current");
    EXPECT_EQ(slurp(dir_ / "a" / "b" / "current"), "short");
    EXPECT_FALSE(fs::exists(dir_ / "a" / "next"));
    EXPECT_NE(error_of([&] { replace_synced(dir_ / "a" / "gone", dir_ / "a" / "b" / "current"); }), "no error");
    EXPECT_EQ(slurp(dir_ / "a" / "b" / "current"), "short");
}

TEST_F(Files, MoveRefusesToReplace) {
    put(dir_ / "a", "A");
    put(dir_ / "b", "B");
    const std::string err = error_of([&] { move_no_replace(dir_ / "a", dir_ / "b"); });
    EXPECT_NE(err.find("already exists"), std::string::npos) << err;
    EXPECT_EQ(slurp(dir_ / "a"), "A");
    EXPECT_EQ(slurp(dir_ / "b"), "B");

    move_no_replace(dir_ / "a", dir_ / "c");
    EXPECT_FALSE(fs::exists(dir_ / "a"));
    EXPECT_EQ(slurp(dir_ / "c"), "A");

    EXPECT_NE(error_of([&] { move_no_replace(dir_ / "gone", dir_ / "d"); }).find((dir_ / "gone").string()),
              std::string::npos);
}

TEST_F(Files, ReadCappedRefusesLargerFiles) {
    put(dir_ / "ten", "0123456789");
    EXPECT_EQ(read_capped(dir_ / "ten", 10), "0123456789");
    EXPECT_EQ(read_capped(dir_ / "ten", 100), "0123456789");
    const std::string err = error_of([&] { read_capped(dir_ / "ten", 9); });
    EXPECT_NE(err.find("9 bytes"), std::string::npos) << err;
    EXPECT_NE(err.find((dir_ / "ten").string()), std::string::npos) << err;
    // Files that report no size are measured while reading.
    EXPECT_NE(error_of([] { read_capped("/proc/self/status", 16); }).find("16 bytes"), std::string::npos);
    EXPECT_NE(error_of([&] { read_capped(dir_ / "none", 9); }).find((dir_ / "none").string()), std::string::npos);
}

// A record lock this process holds on a file ends with the close of any
// descriptor of it: such a file is not opened to be read, through whatever
// name, and its lock stays. A file merely open elsewhere here is read as
// any other.
TEST_F(Files, ReadersLeaveTheLocksOfThisProcessAlone) {
    put(dir_ / "locked", "held");
    put(dir_ / "open", "open");
    fs::create_hard_link(dir_ / "locked", dir_ / "hard");
    fs::create_symlink(dir_ / "locked", dir_ / "soft");
    const int locked = ::open((dir_ / "locked").c_str(), O_RDWR | O_CLOEXEC);
    const int open = ::open((dir_ / "open").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(open, 0);
    ASSERT_TRUE(lock_for_reading(locked));
    ASSERT_TRUE(still_locked(locked));
    for (const auto& [name, english, text] :
         {std::tuple{"locked", 0, " jest w użyciu przez samego korvalea i nie zostanie odczytany."},
          std::tuple{"hard", 1, " is in use by korvale itself and is not read."},
          std::tuple{"soft", 1, " is in use by korvale itself and is not read."}}) {
        SCOPED_TRACE(name);
        set_message_language(static_cast<std::uint8_t>(english));
        EXPECT_EQ(error_of([&] { read_capped(dir_ / name, 100); }), (dir_ / name).string() + text);
        int err = 0;
        EXPECT_EQ(read_regular(dir_ / name, 100, err), std::nullopt);
        EXPECT_EQ(err, EBUSY);
        EXPECT_TRUE(still_locked(locked));
    }
    EXPECT_EQ(read_capped(dir_ / "open", 100), "open");
    int err = 0;
    EXPECT_EQ(read_regular(dir_ / "open", 2, err), "op");
    set_message_language(0);
    ::close(open);
    ::close(locked);
    EXPECT_EQ(read_capped(dir_ / "hard", 100), "held");
}

// On a busy computer other programs take and drop locks all the time, and
// the kernel's list of every lock shifts while it is read: a line of this
// process's may be passed over. The file is refused every time all the same.
// It is open twice here, locked through the second descriptor only.
TEST_F(Files, ReadersFindTheLocksOfThisProcessWhileOthersLockAndUnlock) {
    put(dir_ / "locked", "held");
    const int unlocked = ::open((dir_ / "locked").c_str(), O_RDONLY | O_CLOEXEC);
    const int locked = ::open((dir_ / "locked").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(unlocked, 0);
    ASSERT_TRUE(lock_for_reading(locked));
    {
        const testing_support::LockChurn churn(dir_);
        for (int i = 0; i < 300; ++i) {
            SCOPED_TRACE(i);
            int err = 0;
            ASSERT_EQ(read_regular(dir_ / "locked", 100, err), std::nullopt);
            ASSERT_EQ(err, EBUSY);
        }
    }
    EXPECT_TRUE(still_locked(locked));
    ::close(locked);
    ::close(unlocked);
}

// A file this process begins to hold while it is read (a logbook opened
// meanwhile) keeps its locks when the reader closes it. A named pipe holds
// the reader between its check and its close: it opens once another
// program opens the pipe for writing, and reads to the end, which comes
// once that program, told to go on after the lock is taken, writes and ends.
TEST_F(Files, AFileLockedWhileItIsReadKeepsItsLock) {
    const fs::path pipe = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    int opened[2];
    int go[2];
    ASSERT_EQ(::pipe(opened), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        char byte = 0;
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::write(opened[1], "x", 1) != 1 || ::read(go[0], &byte, 1) != 1 || ::write(fd, "piped", 5) != 5)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(opened[1]);
    ::close(go[0]);
    std::string read;
    std::string said;
    std::thread reader([&] {
        said = error_of([&] { read = read_capped(pipe, 100); });
        // A reader that ended before opening the pipe leaves the writer
        // waiting: this opening ends its wait.
        if (said != "no error") ::close(::open(pipe.c_str(), O_RDWR | O_CLOEXEC));
    });
    char byte = 0;
    const bool open = ::read(opened[0], &byte, 1) == 1;
    EXPECT_TRUE(open) << "the writer did not open the pipe";
    const int locked = open ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    EXPECT_TRUE(lock_for_reading(locked));
    EXPECT_EQ(::write(go[1], "x", 1), 1);
    ::close(go[1]);
    ::close(opened[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // And a writer that never opened leaves the reader waiting.
    if (!open) ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    reader.join();
    EXPECT_EQ(said, "no error");
    EXPECT_EQ(read, "piped");
    EXPECT_TRUE(still_locked(locked));
    if (locked >= 0) ::close(locked);
}

// Without /proc nothing tells whether the file is held here: the refusal
// says that, not that korvale holds the file. Run in a child of its own
// mount namespace, where /proc is covered by an empty folder.
TEST_F(Files, ReadersWithoutTheLockListSaySo) {
    put(dir_ / "plain", "plain");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(2);
        const std::string said = error_of([&] { read_capped(dir_ / "plain", 100); });
        ::_exit(said.starts_with("cannot tell whether korvale itself holds " + (dir_ / "plain").string() +
                                 ": cannot read /proc/thread-self: ")
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_capped(dir_ / "plain", 100), "plain");
}

TEST(SafeComponent, RefusesPathTricks) {
    struct Case {
        std::string_view name;
        bool safe;
    };
    const Case cases[] = {
        {"logbook.db", true}, {"..db", true}, {".hidden", true},
        {"", false},          {".", false},   {"..", false},
        {"a/b", false},       {"/", false},   {std::string_view("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_safe_component(c.name), c.safe) << c.name;
}

std::string map_chars(std::string_view utf8, char32_t (*fn)(char32_t) noexcept) {
    std::string out;
    for (std::size_t pos = 0; pos < utf8.size();) text::append_utf8(out, fn(text::next_code_point(utf8, pos)));
    return out;
}

TEST(FileNameChars, StemsAndNames) {
    const struct {
        std::string_view in, stem, name;
    } cases[] = {
        {"SP5ABC/P", "SP5ABC_P", "SP5ABC-P"},
        {"a:b?c", "a_b_c", "a-b-c"},
        {"Łódź 2024.adi", "Łódź_2024_adi", "Łódź 2024.adi"},  // letters of any script
        {"٣३Ⅻ½", "٣३Ⅻ½", "٣३Ⅻ½"},                             // digits and numbers of other scripts
        {"\"*<>\\|", "______", "------"},
        {"a\tb\x7f"
         "c\u0085d\u00a0e",
         "a_b_c_d_e", "a-b-c-d\u00a0e"},  // C0, DEL and C1 controls
        {"x-y_z", "x-y_z", "x-y_z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map_chars(c.in, file_stem_char), c.stem) << c.in;
        EXPECT_EQ(map_chars(c.in, file_name_char), c.name) << c.in;
    }
}

}  // namespace
}  // namespace korvale::files
