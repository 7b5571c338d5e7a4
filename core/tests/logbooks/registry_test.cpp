/*
 * Exercises the logbook registry on a real temporary folder, with fake sessions and services and
 * file operations that can be made to fail at a chosen point. A test writes database files and
 * perhaps the active file, then opens the registry, which reads them; it acts on the registry and
 * checks the slots, the active file, the operation log and the counters of the fake sessions. The
 * fakes read a logbook's state from disk at each call, so rewriting a database file changes the
 * logbook under an open registry. The fixture's slot helpers need an open registry, and opening
 * again closes the one before.
 */
#include "logbooks/registry.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "base/messages.hpp"
#include "logbooks/store.hpp"
#include "store/support/errors.hpp"
#include "store/support/fixture_db.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::logbooks {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using store::testing::error_of;
using store::testing::file_bytes;
using store::testing::TempFolder;

// A session whose logbook is what its folder holds: no korvale.sqlite3 is a
// logbook not set up; a database file holding "name:<name>" is ready,
// "unjoined" has no context, "broken" cannot be opened. Removing deletes the
// file, as the real removal does.
class FakeSession final : public LogbookSession {
public:
    explicit FakeSession(fs::path folder) : folder_(std::move(folder)) {}

    void set_data_folder(const fs::path& data_folder) override { data_folder_ = data_folder; }
    void store_session_hook(std::shared_ptr<OtherLogbooks> others) override { others_ = std::move(others); }
    void install_change_callback(ChangeCallback callback) override {
        std::lock_guard lock(mutex_);
        change_ = std::move(callback);
    }
    void install_progress_callback(ProgressCallback callback) override {
        std::lock_guard lock(mutex_);
        progress_ = std::move(callback);
    }
    std::optional<std::string> read_logbook_name() override {
        // Thrown as a plain runtime_error and not as Error, because the registry treats the two
        // differently: an Error is an answer to the caller, while this one poisons the slot list.
        if (foreign_failure) throw std::runtime_error("crashed inside a session");
        const auto db = folder_ / kDatabaseFile;
        if (!fs::exists(db)) return std::nullopt;
        const std::string content = file_bytes(db);
        if (content == "broken") throw Error("file is not a database");
        // Five is the length of "name:", so "name:Field" gives "Field". A file holding just
        // "name:" gives an empty name, which is still a name and not nullopt.
        if (content.starts_with("name:")) return content.substr(5);
        return std::nullopt;
    }
    void discard_unjoined_logbook() override {
        // Checked before anything is deleted, so a refused discard leaves the database file where
        // it was.
        if (discard_error) throw Error(*discard_error);
        remove_logbook_files();
    }
    void remove_logbook_files() override {
        if (remove_error) throw Error(*remove_error);
        fs::remove(folder_ / kDatabaseFile);
        std::error_code ec;
        // The main logbook's folder is the data folder itself and has to stay. Another logbook's
        // folder goes once it is empty; if it still holds something, the removal fails into ec and
        // the folder is left.
        if (folder_ != data_folder_) fs::remove(folder_, ec);
    }
    LogbookSummary removal_summary_snapshot() override {
        // The name comes from disk, so a "broken" file throws here too. The other values are
        // fixed, and RemovalRefusals compares against them.
        return LogbookSummary{read_logbook_name().value_or(""), 3, 1, false, true};
    }
    std::vector<EquipmentSource> equipment_sources_of(std::string_view id) override {
        if (equipment_error) throw Error(*equipment_error);
        // The id is part of each source, so a joined list shows which logbook an entry came from
        // and in what order.
        return {json::Value(std::string(id) + "/a"), json::Value(std::string(id) + "/b")};
    }
    void stop_session_workers() override {
        ++stops;
        // An empty std::function throws when called, so the recorder is tested first; sessions
        // without one still count their stops and starts.
        if (record) record("stop");
        join_worker_asking_others();
    }
    void start_session_workers() override {
        ++starts;
        if (record) record("start");
    }
    void close_logbook_session() override {
        ++closes;
        join_worker_asking_others();
    }
    std::chrono::milliseconds logbook_background_step() override {
        // Counted before the failure, so that a failed step shows in the counter as well; the
        // failure delay test waits for exactly that count.
        ++steps;
        if (step_fails) throw Error("sync failed");
        return 2ms;
    }
    std::optional<Uuid> cached_collection() override { return collection; }

    // Copies the callback under the lock and calls it after the lock is released. The mutex is not
    // recursive, so a callback that came back to install another one would otherwise block on it.
    void notify_changed() {
        ChangeCallback cb;
        {
            std::lock_guard lock(mutex_);
            cb = change_;
        }
        if (cb) cb();
    }
    // Works as notify_changed does: copy under the lock, call outside it, and do nothing while no
    // callback is installed.
    void report_progress(const json::Value& v) {
        ProgressCallback cb;
        {
            std::lock_guard lock(mutex_);
            cb = progress_;
        }
        if (cb) cb(v);
    }

    const fs::path& folder() const { return folder_; }
    const fs::path& data_folder() const { return data_folder_; }
    std::shared_ptr<OtherLogbooks> others() const { return others_; }

    // A set text makes the matching method throw an Error with that text before it does any work;
    // unset, the method runs as usual.
    std::optional<std::string> discard_error, remove_error, equipment_error;
    std::optional<Uuid> collection;
    // Stopping joins a worker that lists the other logbooks, as the
    // discovery worker does when it announces them.
    bool worker_asks_others = false;
    bool foreign_failure = false;
    bool step_fails = false;
    // Told "start" and "stop" as they happen, so a test can check the order across several
    // sessions, which the separate counters cannot show.
    std::function<void(std::string_view)> record;
    // Atomic because a background thread of the registry raises steps while the test thread reads
    // it.
    std::atomic<int> steps{0}, stops{0}, starts{0}, closes{0};

private:
    // Asks for the other logbooks on a second thread and waits for the answer. If the registry
    // held the slot list's lock while stopping or closing a session, that thread would wait for
    // the lock and the join would never return.
    void join_worker_asking_others() {
        if (!worker_asks_others || !others_) return;
        // The thread gets its own shared pointer, so the view stays alive for as long as the call
        // runs.
        std::thread([others = others_] { others->sessions(); }).join();
    }

    fs::path folder_, data_folder_;
    std::shared_ptr<OtherLogbooks> others_;
    std::mutex mutex_;
    ChangeCallback change_;
    ProgressCallback progress_;
};

class FakeServices final : public LogbookServices {
public:
    std::shared_ptr<LogbookSession> new_logbook_session(const fs::path& folder) override {
        auto s = std::make_shared<FakeSession>(folder);
        std::lock_guard lock(mutex_);
        // Kept here as well as in the slot, so a replaced session stays alive and its address
        // cannot be reused by a later one. Tests that compare the old pointer with the new one
        // depend on that.
        made_.push_back(s);
        return s;
    }
    void back_up_all_logbooks(const fs::path&, const std::shared_ptr<LogbookSlots>& entries, BackupMode mode) override {
        // Locks the list the way the real pass does.
        entries->with([](std::vector<LogbookSlot>&) {});
        // Taken only after the list has been released, so the two locks are not held together.
        std::lock_guard lock(mutex_);
        backups.push_back(mode);
    }
    // Returns a copy made under the lock, since the backup thread may be adding an entry at the
    // same moment.
    std::vector<BackupMode> backup_log() {
        std::lock_guard lock(mutex_);
        return backups;
    }
    std::vector<BackupMode> backups;

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<FakeSession>> made_;
};

// The real file operations, counted; from the crash point on every one
// fails, as if the process had died there. A write at the crash point
// leaves half its bytes behind.
class CrashingFiles final : public RegistryFiles {
public:
    void create_folders(const fs::path& folder) override {
        // Comes before the real operation, so at the crash point nothing is created and nothing is
        // logged.
        step("create_folders");
        real_->create_folders(folder);
    }
    void write_file(const fs::path& path, std::string_view bytes) override {
        if (crashing()) {
            // For a 36 character id this leaves 18 bytes in the target. Written to active.new,
            // such a half file must not change which logbook is active.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
            throw Error("crashed");
        }
        // Logs the bare file name, so expected logs do not depend on the path of the temporary
        // folder.
        log.push_back("write_file " + path.filename().string());
        real_->write_file(path, bytes);
    }
    void replace(const fs::path& from, const fs::path& to) override {
        step("replace " + from.filename().string() + " " + to.filename().string());
        real_->replace(from, to);
    }

    // Zero-based index of the first operation to fail: with 1, the first operation runs and the
    // second and later ones throw. Unset, nothing fails.
    std::optional<int> crash_at;
    std::vector<std::string> log;

private:
    bool crashing() {
        // Raises the count on each attempt, also while no crash point is set, so a crash point set
        // later is compared with the operations already made.
        const int n = count_++;
        return crash_at && n >= *crash_at;
    }
    void step(const std::string& what) {
        if (crashing()) throw Error("crashed");
        log.push_back(what);
    }
    int count_ = 0;
    std::shared_ptr<RegistryFiles> real_ = real_registry_files();
};

// Both ids are in canonical form, and kA sorts before kB because "1" comes before "6". Expected
// lists of main, kA, kB rest on that order.
const std::string kA = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
const std::string kB = "6fa459ea-ee8a-4ca4-894e-db77e160355e";

class Registry : public ::testing::Test {
protected:
    void TearDown() override {
        // Closes the registry while the temporary folder and the fakes still exist; the pointer is
        // null when a test opened none or has reset it.
        if (registry_) registry_->close_logbooks();
        // The message language is shared by the whole process. RemovalRefusals switches it to 0,
        // which would leave the tests after it with Polish answers where they expect English ones.
        set_message_language(1);
    }

    const fs::path& data() const { return dir_.path(); }

    // A logbook folder with a database file holding `content`.
    void make_logbook(std::string_view id, std::string_view content) {
        // For "main" this is the data folder itself, for another id a folder below the logbooks
        // folder.
        const fs::path folder = logbook_folder(data(), id);
        fs::create_directories(folder);
        // Truncates an existing file, so calling this again for the same id changes the logbook's
        // state or name.
        std::ofstream(folder / kDatabaseFile, std::ios::binary | std::ios::trunc) << content;
    }
    // Writes straight to disk and not through files_, so the test's own setup does not appear in
    // the operation log or move the crash count.
    void write_active(std::string_view bytes) {
        fs::create_directories(data() / kLogbooksFolder);
        std::ofstream(data() / kLogbooksFolder / kActiveFile, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string active_file() const { return file_bytes(data() / kLogbooksFolder / kActiveFile); }

    LogbookRegistry& open(RegistryTimings timings = fast()) {
        // Ends the earlier registry's threads before another one starts on the same folder. A
        // reference returned by an earlier call is no longer valid after this.
        if (registry_) registry_->close_logbooks();
        // The same files_ object is handed over each time, so its log and count run on across
        // openings within a test.
        registry_ = open_logbooks(data(), services_, files_, timings);
        return *registry_;
    }
    // The second value is the wait after a failed background step and the third the time between
    // periodic backup passes. An hour there keeps such a pass out of a short test, which the check
    // for a single exit backup needs.
    static RegistryTimings fast() { return RegistryTimings{1ms, 1ms, 3'600'000ms, 1ms}; }

    // Copies the ids while the list is locked, so the result can be compared later without holding
    // the lock.
    std::vector<std::string> slot_ids() {
        return registry_->entries()->with([](std::vector<LogbookSlot>& slots) {
            std::vector<std::string> ids;
            for (const auto& s : slots) ids.push_back(s.id);
            return ids;
        });
    }
    // Gives shared ownership, so a test can go on reading the counters after the slot is gone. An
    // unknown id gives nullptr. The static cast holds because FakeServices makes nothing but
    // FakeSession objects.
    std::shared_ptr<FakeSession> session_of(std::string_view id) {
        return registry_->entries()->with([&](std::vector<LogbookSlot>& slots) -> std::shared_ptr<FakeSession> {
            for (const auto& s : slots)
                if (s.id == id) return std::static_pointer_cast<FakeSession>(s.session);
            return nullptr;
        });
    }
    // Takes the presence of a stop flag in the slot as the sign of a background thread. An id
    // without a slot also gives false.
    bool has_background(std::string_view id) {
        return registry_->entries()->with([&](std::vector<LogbookSlot>& slots) {
            for (const auto& s : slots)
                if (s.id == id) return s.background_stop != nullptr;
            return false;
        });
    }
    // Every logbook but the active one has a background thread; main first;
    // no id twice.
    void expect_invariants() {
        const auto ids = slot_ids();
        // An ASSERT leaves the function here, so front() is not called on an empty vector.
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), "main");
        // A set drops repeated ids, so equal sizes mean that no id occurs twice.
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
        const auto active = registry_->active_logbook_id();
        EXPECT_NE(std::find(ids.begin(), ids.end(), active), ids.end());
    }

    // Members are destroyed in reverse order, so the registry goes first and the files, the
    // services and the folder it uses go after it. Keep registry_ last.
    TempFolder dir_;
    std::shared_ptr<FakeServices> services_ = std::make_shared<FakeServices>();
    std::shared_ptr<CrashingFiles> files_ = std::make_shared<CrashingFiles>();
    std::unique_ptr<LogbookRegistry> registry_;
};

// Waits (bounded) until pred holds.
template <class Pred>
bool eventually(Pred pred) {
    // Sleeps up to 5000 times for 1 ms, so a condition that never holds gives up after five
    // seconds or a little more. The call after the loop catches a condition that came true during
    // the last sleep.
    for (int i = 0; i < 5000; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return pred();
}

// Just the lower-case hyphenated form passes, since the id is used as a folder name: a second
// spelling would be a second folder for the same UUID, and "../" would lead out of the logbooks
// folder.
TEST(LogbookIds, CanonicalUuidOrMainOnly) {
    struct Case {
        std::string id;
        bool valid;
    } cases[] = {
        {"main", true},
        {kA, true},
        {"MAIN", false},
        {"1B4E28BA-2FA1-41D2-883F-0016D3CCA427", false},
        {"{" + kA + "}", false},
        {"urn:uuid:" + kA, false},
        {"1b4e28ba2fa141d2883f0016d3cca427", false},
        {"", false},
        {"../" + kA, false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_logbook_id(c.id), c.valid) << c.id;
    // Main lives in the data folder itself; other logbooks live one level below the logbooks
    // folder.
    EXPECT_EQ(logbook_folder("/d", "main"), fs::path("/d"));
    EXPECT_EQ(logbook_folder("/d", kA), fs::path("/d/logbooks") / kA);
}

// Compares whole strings, which fixes the key names, their order and the form of a missing name:
// null, not an absent key or an empty string.
TEST(LogbookReplies, JsonForms) {
    EXPECT_EQ(json::to_compact(LogbookEntry{"main", std::nullopt, true, false}),
              R"({"id":"main","name":null,"active":true,"unreadable":false})");
    EXPECT_EQ(json::to_compact(LogbookEntry{kA, "Field", false, false}),
              R"({"id":")" + kA + R"(","name":"Field","active":false,"unreadable":false})");
    EXPECT_EQ(json::to_compact(LogbookSummary{"Home", 12, 2, true, false}),
              R"({"name":"Home","contacts":12,"devices":2,"elsewhere":true,"holds_key":false})");
}

TEST_F(Registry, FreshDataFolderHasOnlyMainNotReadyAndWritesNothing) {
    auto& r = open();
    EXPECT_EQ(slot_ids(), std::vector<std::string>{"main"});
    EXPECT_EQ(r.active_logbook_id(), "main");
    EXPECT_EQ(r.describe_logbooks(), (std::vector<LogbookEntry>{{"main", std::nullopt, true, false}}));
    // Main has no name yet, so it counts as not set up, and no second logbook may be started
    // beside it.
    EXPECT_EQ(error_of([&] { r.create_logbook(); }), "finish this logbook first");
    // Neither opening nor the refused create may leave a trace, not even an empty logbooks folder.
    EXPECT_TRUE(fs::is_empty(data()));
    EXPECT_TRUE(files_->log.empty());
    // The session knows its folder and the data folder.
    EXPECT_EQ(session_of("main")->folder(), data());
    EXPECT_EQ(session_of("main")->data_folder(), data());
}

TEST_F(Registry, ActiveFileVariants) {
    // The logbook exists, so a fall back to main comes from the bytes of the active file and not
    // from a missing folder.
    make_logbook(kA, "name:Field");
    struct Case {
        std::string bytes;
        std::string active;
    } cases[] = {
        {kA, kA},
        {kA + "\n", kA},
        {"  " + kA + " \t", kA},
        {"\u00a0" + kA + "\u2003", kA},  // Unicode white space counts
        {"1B4E28BA-2FA1-41D2-883F-0016D3CCA427", "main"},
        {"{" + kA + "}", "main"},
        {"garbage", "main"},
        {"", "main"},
        {"\xff\xfe", "main"},
        {std::string(5000, ' ') + kA, "main"},  // past the size limit
    };
    for (const auto& c : cases) {
        // From the second case on, the registry of the case before is still open here and is
        // closed inside open(). The check of the file's bytes therefore covers that close as well
        // as the new opening.
        write_active(c.bytes);
        auto& r = open();
        EXPECT_EQ(r.active_logbook_id(), c.active) << c.bytes;
        EXPECT_EQ(active_file(), c.bytes) << "the file is not rewritten";
    }
}

TEST_F(Registry, ListsLogbookFoldersAfterMainInByteOrder) {
    const std::string upper = "A0000000-0000-4000-8000-000000000000";
    const std::string simple = "00000000000040008000000000000001";
    const std::string braced = "{00000000-0000-4000-8000-000000000002}";
    const std::string urn = "urn:uuid:00000000-0000-4000-8000-000000000003";
    // The list takes in spellings of a UUID that is_valid_logbook_id refuses: upper case, no
    // hyphens, braces and the urn prefix.
    for (const auto& id : {kB, kA, upper, simple, braced, urn}) make_logbook(id, "name:x");
    make_logbook("not-a-uuid", "name:x");
    fs::create_directories(data() / kLogbooksFolder / "00000000-0000-4000-8000-000000000009");  // no database
    // A folder bearing the database's name is not a database file, so this logbook is left out
    // like the one without any.
    fs::create_directories(data() / kLogbooksFolder / "00000000-0000-4000-8000-00000000000a" / kDatabaseFile);
    // An active logbook whose folder does not exist yet comes last.
    const std::string pending = "ffffffff-0000-4000-8000-000000000000";
    // By its name alone it would sort before the urn and the braced folder, as "f" comes before
    // "u" and "{". Its place at the end shows that it is added after the sorted folders.
    write_active(pending);

    open();
    // Byte order of the names: digits, upper case, "u", "{".
    EXPECT_EQ(slot_ids(), (std::vector<std::string>{"main", simple, kA, kB, upper, urn, braced, pending}));
    EXPECT_EQ(registry_->active_logbook_id(), pending);
    expect_invariants();
}

TEST_F(Registry, NonCanonicalFolderIsListedButCannotBeSelectedOrRemoved) {
    const std::string upper = "A0000000-0000-4000-8000-000000000000";
    make_logbook(upper, "name:Old");
    make_logbook("main", "name:Home");
    auto& r = open();
    EXPECT_EQ(r.describe_logbooks(),
              (std::vector<LogbookEntry>{{"main", "Home", true, false}, {upper, "Old", false, false}}));
    // Listed, yet unknown to select, remove and summarize, because they accept canonical ids only.
    // Giving the right name "Old" to the removal does not help.
    EXPECT_EQ(error_of([&] { r.select_logbook(upper); }), "unknown logbook");
    EXPECT_EQ(error_of([&] { r.remove_logbook(upper, "Old"); }), "unknown logbook");
    EXPECT_EQ(error_of([&] { r.summarize_logbook_removal(upper); }), "unknown logbook");
}

TEST_F(Registry, DescribeListsReadyActiveAndUnreadableLogbooks) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "unjoined");
    make_logbook(kB, "broken");
    auto& r = open();
    // Three outcomes meet here: a named logbook is listed, an inactive one without a name is left
    // out although it has a slot, and one that cannot be opened is listed as unreadable. One
    // failing logbook does not fail the whole call.
    EXPECT_EQ(r.describe_logbooks(),
              (std::vector<LogbookEntry>{{"main", "Home", true, false}, {kB, std::nullopt, false, true}}));
}

TEST_F(Registry, CreateWritesTheActiveFileFirstThenSwitches) {
    make_logbook("main", "name:Home");
    auto& r = open();
    r.start_logbook_services();
    // The active logbook gets no background thread; it gets one when it is left, as the checks
    // after the create show.
    EXPECT_FALSE(has_background("main"));
    const std::string id = r.create_logbook();
    EXPECT_TRUE(is_valid_logbook_id(id));
    EXPECT_NE(id, "main");
    EXPECT_EQ(active_file(), id);
    EXPECT_FALSE(fs::exists(data() / kLogbooksFolder / kActiveNewFile));
    // The id goes to active.new first and then takes the place of active in one replace, so a
    // crash during the write leaves the earlier choice whole.
    EXPECT_EQ(files_->log,
              (std::vector<std::string>{"create_folders", "write_file active.new", "replace active.new active"}));
    EXPECT_EQ(r.active_logbook_id(), id);
    EXPECT_EQ(slot_ids(), (std::vector<std::string>{"main", id}));
    EXPECT_EQ(session_of("main")->stops, 1);
    EXPECT_TRUE(has_background("main"));
    EXPECT_FALSE(has_background(id));
    EXPECT_EQ(r.active_logbook(), session_of(id));
    // The new logbook is not set up yet: nothing on disk, no second one.
    EXPECT_FALSE(fs::exists(logbook_folder(data(), id)));
    // The refusal follows the active logbook, which is now the new one without a name; that main
    // is set up makes no difference.
    EXPECT_EQ(error_of([&] { r.create_logbook(); }), "finish this logbook first");
    expect_invariants();
}

TEST_F(Registry, FailedActiveFileWriteChangesNothing) {
    make_logbook("main", "name:Home");
    for (int crash = 0; crash < 3; ++crash) {
        auto& r = open();
        files_->crash_at = static_cast<int>(files_->log.size()) + crash;
        EXPECT_EQ(error_of([&] { r.create_logbook(); }), "crashed");
        EXPECT_EQ(r.active_logbook_id(), "main");
        EXPECT_EQ(slot_ids(), std::vector<std::string>{"main"});
        // A count of zero means the choice is written before the old session is stopped. In the
        // reverse order, a failed write would leave main active with its workers stopped.
        EXPECT_EQ(session_of("main")->stops, 0);
        EXPECT_FALSE(has_background("main"));
        files_->crash_at.reset();
    }
}

// A process that dies between any two file operations of a sequence of
// creates and switches reopens to the choice made before the interrupted
// write, and the registry works on from there.
TEST_F(Registry, SurvivesACrashBetweenAnyTwoFileWrites) {
    // The scenario: create B, set it up, switch to main, switch back to B,
    // create C, switch to main. Each choice is three file operations; `before` holds the
    // active id before each.
    auto scenario = [&](const fs::path& data_folder, LogbookRegistry& r, std::vector<std::string>& before) {
        // Noted before each choice, so the last entry is the state the interrupted choice must
        // fall back to.
        before.push_back(r.active_logbook_id());
        const std::string b = r.create_logbook();
        fs::create_directories(logbook_folder(data_folder, b));
        // Gives B a name on disk. Without it the switch to main would discard B, and the later
        // switch back would find no such logbook.
        std::ofstream(logbook_folder(data_folder, b) / kDatabaseFile) << "name:Field";
        before.push_back(r.active_logbook_id());
        r.select_logbook("main");
        before.push_back(r.active_logbook_id());
        r.select_logbook(b);
        before.push_back(r.active_logbook_id());
        r.create_logbook();
        before.push_back(r.active_logbook_id());
        r.select_logbook("main");  // discards the new, unset logbook
    };
    // Five choices of three operations each give fifteen crash points, 0 to 14.
    for (int crash = 0; crash < 15; ++crash) {
        SCOPED_TRACE(crash);
        TempFolder folder;
        // A new object for each round starts the operation count at zero again, so crash is the
        // index within this scenario.
        files_ = std::make_shared<CrashingFiles>();
        files_->crash_at = crash;
        std::ofstream(folder.path() / kDatabaseFile) << "name:Home";
        auto r = open_logbooks(folder.path(), services_, files_, fast());
        std::vector<std::string> before;
        EXPECT_EQ(error_of([&] { scenario(folder.path(), *r, before); }), "crashed");
        r->close_logbooks();
        r.reset();
        // Three operations belong to one choice, so the quotient names the interrupted one. Crash
        // 7 gives 2, the switch back to B, and before[2] is main. Crash 13 gives 4, the last
        // switch, and before[4] is the third logbook, C.
        const std::string expected = before.at(static_cast<std::size_t>(crash / 3));

        // Reopens with the plain file operations, since the crashed object goes on failing every
        // call after its crash point.
        auto reopened = open_logbooks(folder.path(), services_, real_registry_files(), fast());
        EXPECT_EQ(reopened->active_logbook_id(), expected);
        const auto described = reopened->describe_logbooks();
        ASSERT_FALSE(described.empty());
        EXPECT_EQ(described.front().id, "main");
        // A left-over active.new is simply overwritten by the next choice.
        if (expected != "main") {
            reopened->select_logbook("main");
            EXPECT_EQ(file_bytes(folder.path() / kLogbooksFolder / kActiveFile), "main");
        }
        reopened->close_logbooks();
    }
}

TEST_F(Registry, SelectChecksTheTargetFirst) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "unjoined");
    make_logbook(kB, "broken");
    auto& r = open();
    // An id that is not valid and a valid id without a slot get the same answer. A logbook that
    // has a slot is read next, and there a missing name and a read error give different answers.
    EXPECT_EQ(error_of([&] { r.select_logbook("Main"); }), "unknown logbook");
    EXPECT_EQ(error_of([&] { r.select_logbook("ffffffff-0000-4000-8000-000000000000"); }), "unknown logbook");
    EXPECT_EQ(error_of([&] { r.select_logbook(kA); }), "this logbook is not ready");
    EXPECT_EQ(error_of([&] { r.select_logbook(kB); }), "file is not a database");
    // The active one: success without touching the disk.
    r.select_logbook("main");
    // Covers the four refusals as well: the target is checked before the first file operation.
    EXPECT_TRUE(files_->log.empty());
    EXPECT_EQ(r.active_logbook_id(), "main");
}

TEST_F(Registry, SwitchingHandsTheBackgroundThreadOver) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field");
    auto& r = open();
    r.start_logbook_services();
    auto main = session_of("main");
    auto a = session_of(kA);
    // Before the switch the inactive logbook makes the steps and the active one none; after it the
    // roles are exchanged.
    ASSERT_TRUE(eventually([&] { return a->steps > 2; }));
    EXPECT_EQ(main->steps, 0);

    r.select_logbook(kA);
    // The flag is set: at most the step under way when it was set finishes.
    const int at_switch = a->steps;
    EXPECT_EQ(active_file(), kA);
    EXPECT_EQ(main->stops, 1);
    EXPECT_FALSE(has_background(kA));
    EXPECT_TRUE(has_background("main"));
    ASSERT_TRUE(eventually([&] { return main->steps > 2; }));
    // Gives a thread that missed its stop flag time for more than one further step, which the
    // bound below would show.
    std::this_thread::sleep_for(30ms);
    EXPECT_LE(a->steps, at_switch + 1);
}

// Only the active logbook runs its station workers: a switch stops the left
// one's before the chosen one's start, going back starts them again, and a
// new logbook has nothing to start.
TEST_F(Registry, OnlyTheActiveLogbookRunsItsWorkers) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field");
    auto& r = open();
    std::vector<std::string> order;
    // The recorders go in before the services start, so main's first start is caught. The logbook
    // created at the end has no recorder, and the expected list covers main and kA alone.
    for (const auto& [name, id] : {std::pair{"main", std::string("main")}, std::pair{"A", kA}})
        session_of(id)->record = [&order, name](std::string_view what) {
            order.push_back(name + std::string(" ") + std::string(what));
        };
    r.start_logbook_services();
    r.select_logbook(kA);
    r.select_logbook("main");
    r.create_logbook();
    EXPECT_EQ(order,
              (std::vector<std::string>{"main start", "main stop", "A start", "A stop", "main start", "main stop"}));
}

TEST_F(Registry, FailingBackgroundStepsWaitTheFailureDelay) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field");
    // A failure delay long enough that no second step can follow in a test.
    auto& r = open(RegistryTimings{1ms, 3'600'000ms, 3'600'000ms, 1ms});
    // Set before the services start, because step_fails is a plain bool and the background thread
    // reads it from then on.
    session_of(kA)->step_fails = true;
    r.start_logbook_services();
    ASSERT_TRUE(eventually([&] { return session_of(kA)->steps == 1; }));
    // With an hour as the failure delay, a second step within these 30 ms would mean that the
    // short normal wait was used after the failure.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(session_of(kA)->steps, 1);
}

TEST_F(Registry, SwitchingAwayFromAnUnjoinedLogbookDiscardsIt) {
    make_logbook("main", "name:Home");
    // Both the active file and the database have to be there before open(), which is when the
    // registry reads its choice and builds the slots.
    write_active(kA);
    make_logbook(kA, "unjoined");
    auto& r = open();
    EXPECT_EQ(slot_ids(), (std::vector<std::string>{"main", kA}));
    r.select_logbook("main");
    EXPECT_EQ(slot_ids(), std::vector<std::string>{"main"});
    // The database was the folder's only file, so the discard takes the folder with it.
    EXPECT_FALSE(fs::exists(logbook_folder(data(), kA)));
    EXPECT_EQ(active_file(), "main");
    expect_invariants();
}

TEST_F(Registry, SwitchingAwayFromAMissingLogbookDropsItsSlot) {
    make_logbook("main", "name:Home");
    write_active(kA);  // its folder never existed
    auto& r = open();
    EXPECT_EQ(slot_ids(), (std::vector<std::string>{"main", kA}));
    // There is nothing on disk to delete here, so the slot is all that goes, and the missing files
    // are no error.
    r.select_logbook("main");
    EXPECT_EQ(slot_ids(), std::vector<std::string>{"main"});
}

TEST_F(Registry, AFailedDiscardWritesThePreviousChoiceBack) {
    make_logbook("main", "name:Home");
    write_active(kA);
    make_logbook(kA, "unjoined");
    auto& r = open();
    session_of(kA)->discard_error = "this computer already belongs to this logbook; it is not removed";
    EXPECT_EQ(error_of([&] { r.select_logbook("main"); }),
              "this computer already belongs to this logbook; it is not removed");
    // The file, the active id and the slots still agree on kA, so a restart would open the same
    // logbook as the running registry.
    EXPECT_EQ(active_file(), kA);
    EXPECT_EQ(r.active_logbook_id(), kA);
    EXPECT_EQ(slot_ids(), (std::vector<std::string>{"main", kA}));
    // The discard is tried before the workers are stopped, so after a refusal the logbook that
    // stays active has kept them running.
    EXPECT_EQ(session_of(kA)->stops, 0);
}

TEST_F(Registry, MainIsNeverDiscarded) {
    make_logbook(kA, "name:Field");
    auto& r = open();  // main active, not set up
    r.select_logbook(kA);
    // Main has no name here, the state in which another logbook would lose its slot on being left.
    // Main keeps its slot and is only stopped.
    EXPECT_EQ(slot_ids(), (std::vector<std::string>{"main", kA}));
    EXPECT_EQ(session_of("main")->stops, 1);
    // Neither active, ready nor unreadable: left out of the list.
    EXPECT_EQ(r.describe_logbooks(), (std::vector<LogbookEntry>{{kA, "Field", true, false}}));
}

TEST_F(Registry, RemovalRefusals) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field Day");
    make_logbook(kB, "unjoined");
    auto& r = open();
    set_message_language(1);
    // The name is right, so the refusal comes from main being active, which is checked before the
    // name.
    EXPECT_EQ(error_of([&] { r.remove_logbook("main", "Home"); }), "switch to another logbook first");
    EXPECT_EQ(error_of([&] { r.summarize_logbook_removal("main"); }), "switch to another logbook first");
    // The comparison minds upper and lower case: "field day" is not "Field Day".
    EXPECT_EQ(error_of([&] { r.remove_logbook(kA, "field day"); }), "type the logbook's name exactly");
    // An unjoined logbook has no name, and an empty entry must not count as a match for that.
    EXPECT_EQ(error_of([&] { r.remove_logbook(kB, ""); }), "type the logbook's name exactly");
    EXPECT_EQ(error_of([&] { r.remove_logbook("ffffffff-0000-4000-8000-000000000000", "x"); }), "unknown logbook");
    // The same refusals again in the other language; the text is chosen when the answer is given,
    // so no new registry is needed.
    set_message_language(0);
    EXPECT_EQ(error_of([&] { r.remove_logbook("main", "Home"); }), "najpierw przełącz się na inny dziennik");
    EXPECT_EQ(error_of([&] { r.remove_logbook(kA, "Field"); }), "wpisz dokładnie nazwę dziennika");
    EXPECT_EQ(r.summarize_logbook_removal(kA), (LogbookSummary{"Field Day", 3, 1, false, true}));
    EXPECT_EQ(slot_ids(), (std::vector<std::string>{"main", kA, kB}));
}

// A rename is a change of the logbook's own name: the list shows the new
// one and removal asks for it.
TEST_F(Registry, ARenamedLogbookIsKnownByItsNewName) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field");
    auto& r = open();
    // Changes the name behind the open registry. The list and the removal below see it because
    // they ask the session again and do not rely on a name kept from opening.
    make_logbook(kA, "name:Field Day 2025");
    EXPECT_EQ(r.describe_logbooks(),
              (std::vector<LogbookEntry>{{"main", "Home", true, false}, {kA, "Field Day 2025", false, false}}));
    EXPECT_EQ(error_of([&] { r.remove_logbook(kA, "Field"); }), "type the logbook's name exactly");
    r.remove_logbook(kA, "Field Day 2025");
    EXPECT_EQ(slot_ids(), std::vector<std::string>{"main"});
}

TEST_F(Registry, RemovalWithTheTrimmedNameDropsTheSlot) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field Day");
    auto& r = open();
    r.start_logbook_services();
    // White space around the typed name is dropped before the comparison, here two spaces and a
    // tab; the space inside the name still counts.
    r.remove_logbook(kA, "  Field Day\t");
    EXPECT_EQ(slot_ids(), std::vector<std::string>{"main"});
    EXPECT_FALSE(fs::exists(logbook_folder(data(), kA)));
    EXPECT_EQ(error_of([&] { r.select_logbook(kA); }), "unknown logbook");
}

// Removing main while another logbook is active empties the data folder's
// logbook but keeps its slot first, as on a fresh data folder: it can be
// selected (and answers that it is not ready) and set up again.
TEST_F(Registry, RemovingMainKeepsItsFirstSlot) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field");
    write_active(kA);
    auto& r = open();
    r.start_logbook_services();
    // Held so that the check below can tell a replaced session from the one main had before its
    // removal.
    auto old_main = session_of("main");
    r.remove_logbook("main", "Home");
    EXPECT_FALSE(fs::exists(data() / kDatabaseFile));
    // Only main's own files go. The data folder also holds the other logbooks, and kA is active in
    // it.
    EXPECT_TRUE(fs::is_directory(data() / kLogbooksFolder));
    EXPECT_EQ(slot_ids(), (std::vector<std::string>{"main", kA}));
    EXPECT_NE(session_of("main"), old_main);
    EXPECT_TRUE(has_background("main"));
    EXPECT_EQ(error_of([&] { r.select_logbook("main"); }), "this logbook is not ready");
    // Set up again, it is selectable.
    make_logbook("main", "name:Home again");
    r.select_logbook("main");
    EXPECT_EQ(r.active_logbook_id(), "main");
    expect_invariants();
}

TEST_F(Registry, AFailedRemovalKeepsTheSlotWithAFreshSession) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field");
    auto& r = open();
    r.start_logbook_services();
    auto old = session_of(kA);
    old->remove_error = "cannot remove the logbook's files; close other programs using it and try again";
    // The error reaches the caller, but the slot does not stay with the old session: it gets a new
    // one and a background thread, so the logbook goes on working after the failed removal.
    EXPECT_EQ(error_of([&] { r.remove_logbook(kA, "Field"); }),
              "cannot remove the logbook's files; close other programs using it and try again");
    EXPECT_EQ(slot_ids(), (std::vector<std::string>{"main", kA}));
    EXPECT_NE(session_of(kA), old);
    EXPECT_TRUE(has_background(kA));
}

TEST_F(Registry, OnlyTheActiveLogbookReachesTheFrontEnd) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field");
    auto& r = open();
    std::vector<std::string> seen;
    std::mutex m;
    r.set_change_callback([&] {
        std::lock_guard lock(m);
        seen.push_back("changed");
    });
    r.set_progress_callback([&](const json::Value& v) {
        std::lock_guard lock(m);
        seen.push_back(v.as_string());
    });
    // The callbacks are set once on the registry. What kA reports is dropped while main is active,
    // so the expected list holds main's two reports alone.
    session_of(kA)->notify_changed();
    session_of(kA)->report_progress("a");
    session_of("main")->notify_changed();
    session_of("main")->report_progress("main");
    EXPECT_EQ(seen, (std::vector<std::string>{"changed", "main"}));
    seen.clear();
    r.select_logbook(kA);
    // After the switch it is main's report that is dropped, without the callbacks being set again:
    // the active logbook at the time of the report decides.
    session_of("main")->notify_changed();
    session_of(kA)->report_progress("a");
    EXPECT_EQ(seen, std::vector<std::string>{"a"});
    // A logbook created later forwards once it is active.
    seen.clear();
    const std::string id = r.create_logbook();
    session_of(id)->notify_changed();
    EXPECT_EQ(seen, std::vector<std::string>{"changed"});
}

TEST_F(Registry, OtherLogbooksViewListsTheInactiveSessions) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field");
    make_logbook(kB, "name:Club");
    auto& r = open();
    const Uuid collection = new_uuid_v4();
    session_of(kB)->collection = collection;
    // The view belongs to main's session, but what it leaves out is the active logbook, not the
    // session it was given to.
    auto view = session_of("main")->others();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->sessions(), (std::vector<std::shared_ptr<LogbookSession>>{session_of(kA), session_of(kB)}));
    EXPECT_EQ(view->find_by_collection(collection), session_of(kB));
    EXPECT_EQ(view->find_by_collection(new_uuid_v4()), nullptr);
    r.select_logbook(kB);
    // The logbook with this collection has become the active one, so the same lookup that found it
    // before now gives nothing.
    EXPECT_EQ(view->find_by_collection(collection), nullptr);
    registry_->close_logbooks();
    // The view may outlive the registry, as a session's worker can still hold it; it then lists
    // nothing. The reset pointer also tells TearDown that there is nothing left to close.
    registry_.reset();
    EXPECT_TRUE(view->sessions().empty());
}

TEST_F(Registry, StoppingAWorkerThatListsTheOtherLogbooksDoesNotHangTheRegistry) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field");
    auto& r = open();
    // Both sessions now ask for the slot list from another thread while they are stopped or
    // closed. The switch stops main, the create stops kA and the close reaches both. A lock held
    // across one of these calls would show as a test that does not end.
    session_of("main")->worker_asks_others = true;
    session_of(kA)->worker_asks_others = true;
    r.select_logbook(kA);
    const std::string created = r.create_logbook();
    EXPECT_EQ(r.active_logbook_id(), created);
    r.close_logbooks();
    EXPECT_GE(session_of("main")->closes, 1);
    EXPECT_GE(session_of(kA)->closes, 1);
}

TEST_F(Registry, EquipmentSourcesJoinEveryLogbookInOrder) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field");
    auto& r = open();
    const auto sources = r.equipment_sources();
    // Two logbooks with two sources each: main/a, main/b, then kA's a and b at index 2 and 3. The
    // ASSERT keeps the index access below within the vector.
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0].as_string(), "main/a");
    EXPECT_EQ(sources[3].as_string(), kA + "/b");
    session_of(kA)->equipment_error = "presets unreadable";
    // One logbook that cannot give its sources fails the whole call; main's two are not returned
    // alone.
    EXPECT_EQ(error_of([&] { r.equipment_sources(); }), "presets unreadable");
}

TEST_F(Registry, CloseMakesOneBackupPassAndClosesEverySession) {
    make_logbook("main", "name:Home");
    make_logbook(kA, "name:Field");
    auto& r = open();
    r.start_logbook_services();
    auto a = session_of(kA);
    r.close_logbooks();
    r.close_logbooks();
    // Two calls to close leave one entry, so the second makes no further backup pass.
    EXPECT_EQ(services_->backup_log(), std::vector<BackupMode>{BackupMode::at_exit});
    EXPECT_EQ(a->closes, 2);  // the session itself ignores the second close
    EXPECT_EQ(session_of("main")->closes, 2);
    int settled = a->steps;
    std::this_thread::sleep_for(20ms);
    // One more step is allowed for, since a step may have been under way when the registry was
    // closed.
    EXPECT_LE(a->steps - settled, 1);
}

TEST_F(Registry, BackupThreadRunsPeriodicPasses) {
    make_logbook("main", "name:Home");
    // Only the third value is short, so the passes counted here come from the backup interval.
    auto& r = open(RegistryTimings{3'600'000ms, 3'600'000ms, 1ms, 1ms});
    r.start_logbook_services();
    // Waiting for two passes shows that the thread repeats its work and does not stop after the
    // first.
    ASSERT_TRUE(eventually([&] { return services_->backup_log().size() >= 2; }));
    EXPECT_EQ(services_->backup_log().front(), BackupMode::periodic);
}

// A fault that is not an answer (here a foreign exception) poisons the
// slot list; operations then answer "logbooks unavailable", while the active
// id can still be read and closing still works.
TEST_F(Registry, APoisonedListAnswersLogbooksUnavailable) {
    make_logbook("main", "name:Home");
    auto& r = open();
    // Makes the name check inside create_logbook throw something other than an Error while the
    // registry is at work on its slot list.
    session_of("main")->foreign_failure = true;
    EXPECT_THROW(r.create_logbook(), std::runtime_error);
    EXPECT_EQ(error_of([&] { r.active_logbook(); }), "logbooks unavailable");
    EXPECT_EQ(error_of([&] { r.describe_logbooks(); }), "logbooks unavailable");
    // kA has no slot here, yet the answer is not "unknown logbook": the poisoned list is noticed
    // before the id is looked up.
    EXPECT_EQ(error_of([&] { r.select_logbook(kA); }), "logbooks unavailable");
    EXPECT_EQ(error_of([&] { r.equipment_sources(); }), "logbooks unavailable");
    EXPECT_EQ(error_of([&] { r.start_logbook_services(); }), "logbooks unavailable");
    EXPECT_EQ(r.active_logbook_id(), "main");
    r.set_change_callback([] {});
    r.close_logbooks();
}

TEST_F(Registry, AnswersDoNotPoisonTheList) {
    auto& r = open();
    EXPECT_EQ(error_of([&] { r.create_logbook(); }), "finish this logbook first");
    // The counterpart of the poisoned list: an Error thrown as an answer leaves the list usable,
    // so a second call gets the same answer and active_logbook still works.
    EXPECT_EQ(error_of([&] { r.create_logbook(); }), "finish this logbook first");
    EXPECT_NO_THROW(r.active_logbook());
}

TEST_F(Registry, UnlistableLogbooksFolderFailsOpening) {
    // A file where the folder should be contributes nothing.
    std::ofstream(data() / kLogbooksFolder) << "x";
    EXPECT_NO_THROW(open());
    fs::remove(data() / kLogbooksFolder);
    fs::create_directories(data() / kLogbooksFolder);
    // Without permissions the folder exists but cannot be listed. Opening has to report that,
    // since going on would look as if there were no other logbooks.
    fs::permissions(data() / kLogbooksFolder, fs::perms::none);
    if (::access((data() / kLogbooksFolder).c_str(), R_OK) != 0) {  // root reads anything
        // "no error" is the text that stands for a call that did not throw; the message itself
        // depends on the system, so any other text passes.
        EXPECT_NE(error_of([&] { open_logbooks(data(), services_); }), "no error");
    }
    // Gives the permissions back so that the temporary folder can be cleaned up afterwards.
    fs::permissions(data() / kLogbooksFolder, fs::perms::owner_all);
}

}  // namespace
}  // namespace korvale::logbooks
