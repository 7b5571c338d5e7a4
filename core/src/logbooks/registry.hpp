#pragma once
// The logbooks of one data folder: which exist, which one is active, and one
// session per logbook. The active logbook's id is kept in the file
// logbooks/active, written as active.new and renamed into place, so a crash
// at any point leaves either the old or the new choice. Every inactive
// logbook has a background thread (automatic sync); one backup thread serves
// them all. Only the active logbook's change and progress notifications
// reach the front end.
//
// The per-logbook work (reading a logbook's name, removing its files,
// closing it, one sync step, backups) belongs to the session layer. The
// registry reaches it through LogbookSession and LogbookServices, which it
// owns; the session layer implements them.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/threads.hpp"
#include "json/json.hpp"

namespace korvale::logbooks {

inline constexpr std::string_view kMainLogbook = "main";
inline constexpr std::string_view kLogbooksFolder = "logbooks";
inline constexpr std::string_view kActiveFile = "active";
inline constexpr std::string_view kActiveNewFile = "active.new";

// "main", or a UUID written exactly in its canonical form (lower-case,
// hyphenated).
bool is_valid_logbook_id(std::string_view id);
// The data folder for "main", else <data folder>/logbooks/<id>. Creates
// nothing.
std::filesystem::path logbook_folder(const std::filesystem::path& data_folder, std::string_view id);

struct LogbookEntry {
    std::string id;
    std::optional<std::string> name;
    bool active = false;
    bool unreadable = false;
    bool operator==(const LogbookEntry&) const = default;
};

struct LogbookSummary {
    std::string name;
    std::uint64_t contacts = 0;
    std::uint64_t devices = 0;
    bool elsewhere = false;
    bool holds_key = false;
    bool operator==(const LogbookSummary&) const = default;
};

// The replies of the logbooks and logbook_removal commands.
constexpr auto json_record(json::type_t<LogbookEntry>) {
    return json::record<LogbookEntry>(
        "LogbookEntry", json::field("id", &LogbookEntry::id), json::optional("name", &LogbookEntry::name),
        json::field("active", &LogbookEntry::active), json::field("unreadable", &LogbookEntry::unreadable));
}
constexpr auto json_record(json::type_t<LogbookSummary>) {
    return json::record<LogbookSummary>(
        "LogbookSummary", json::field("name", &LogbookSummary::name),
        json::field("contacts", &LogbookSummary::contacts), json::field("devices", &LogbookSummary::devices),
        json::field("elsewhere", &LogbookSummary::elsewhere), json::field("holds_key", &LogbookSummary::holds_key));
}

// One record of the equipment_sources reply, as the session builds it (its
// members in the order the page receives them).
using EquipmentSource = json::Value;

using ChangeCallback = std::function<void()>;
using ProgressCallback = std::function<void(const json::Value&)>;

class OtherLogbooks;

// What the registry asks of one logbook's session. Errors are
// korvale::Error; the registry passes them on unchanged.
class LogbookSession {
public:
    virtual ~LogbookSession() = default;
    // Files kept beside every logbook (the update-check state) are found
    // through it.
    virtual void set_data_folder(const std::filesystem::path& data_folder) = 0;
    virtual void store_session_hook(std::shared_ptr<OtherLogbooks> others) = 0;
    virtual void install_change_callback(ChangeCallback callback) = 0;
    virtual void install_progress_callback(ProgressCallback callback) = 0;
    // The display name of a ready logbook; nothing when the folder holds no
    // database or the database no context.
    virtual std::optional<std::string> read_logbook_name() = 0;
    // Removes a logbook this device has not joined; refuses a joined one.
    virtual void discard_unjoined_logbook() = 0;
    virtual void remove_logbook_files() = 0;
    virtual LogbookSummary removal_summary_snapshot() = 0;
    virtual std::vector<EquipmentSource> equipment_sources_of(std::string_view logbook_id) = 0;
    // The logbook stops being the active one: its workers and the daemons
    // it started stop.
    virtual void stop_session_workers() = 0;
    // The logbook became the active one: its workers start again from its
    // stored settings. Never throws; what fails is reported by the session.
    virtual void start_session_workers() = 0;
    // The interface language changed: a failure that stays on screen until
    // the next attempt is attempted again, so that it reads in the new
    // language. Never throws.
    virtual void language_changed() {}
    // The first call stops everything; later calls return at once.
    virtual void close_logbook_session() = 0;
    // One automatic-sync step; the delay until the next one.
    virtual std::chrono::milliseconds logbook_background_step() = 0;
    // The collection of the logbook as last read, if any.
    virtual std::optional<Uuid> cached_collection() = 0;
};

struct LogbookSlot {
    std::string id;
    std::shared_ptr<LogbookSession> session;
    // The stop flag of this logbook's background thread; none while active.
    std::shared_ptr<std::atomic<bool>> background_stop;
};

// The slot list, behind a lock that answers "logbooks unavailable" once
// poisoned. The backup pass receives it and locks it in the same way.
using LogbookSlots = Guarded<std::vector<LogbookSlot>>;

enum class BackupMode { periodic, at_exit, forced };

class LogbookServices {
public:
    virtual ~LogbookServices() = default;
    // A session for a logbook folder; creates nothing on disk.
    virtual std::shared_ptr<LogbookSession> new_logbook_session(const std::filesystem::path& folder) = 0;
    virtual void back_up_all_logbooks(const std::filesystem::path& data_folder,
                                      const std::shared_ptr<LogbookSlots>& entries, BackupMode mode) = 0;
    // At start, before the first pass: removes what backups killed in an
    // earlier run left in the open logbooks' backup folders.
    virtual void clear_backup_leftovers(const std::filesystem::path& data_folder,
                                        const std::shared_ptr<LogbookSlots>& entries) {
        (void)data_folder, (void)entries;
    }
};

// The file operations behind the active-logbook file. Each throws
// korvale::Error with the operating system's reason.
class RegistryFiles {
public:
    virtual ~RegistryFiles() = default;
    virtual void create_folders(const std::filesystem::path& folder) = 0;
    // Creates or truncates the file, writes the bytes and flushes them.
    virtual void write_file(const std::filesystem::path& path, std::string_view bytes) = 0;
    // Renames over an existing file and flushes the folder.
    virtual void replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};
std::shared_ptr<RegistryFiles> real_registry_files();

// Writes id to logbooks/active.new, then renames it to logbooks/active. A
// failed rename leaves active.new behind and active unchanged.
void set_active_logbook(RegistryFiles& files, const std::filesystem::path& data_folder, std::string_view id);

struct RegistryTimings {
    std::chrono::milliseconds first_sync_delay{15'000};
    std::chrono::milliseconds failed_step_delay{300'000};
    std::chrono::milliseconds backup_interval{120'000};
    std::chrono::milliseconds poll{250};
};

// The active id, shared with the sessions' views.
struct ActiveLogbook {
    mutable RwLock lock;
    std::string id;
    std::string read() const;
    void write(std::string id);
};

// The view of the registry every session holds: it never keeps the
// registry alive.
class OtherLogbooks {
public:
    OtherLogbooks(std::weak_ptr<LogbookSlots> entries, std::shared_ptr<ActiveLogbook> active)
        : entries_(std::move(entries)), active_(std::move(active)) {}
    // The sessions of every inactive logbook in list order; empty when the
    // registry is gone, its list lock is poisoned, or the list stays locked
    // past a short wait (while a switch or the close stops the workers).
    std::vector<std::shared_ptr<LogbookSession>> sessions() const;
    std::shared_ptr<LogbookSession> find_by_collection(const Uuid& collection) const;

private:
    std::weak_ptr<LogbookSlots> entries_;
    std::shared_ptr<ActiveLogbook> active_;
};

class LogbookRegistry;

// Lists the logbooks of the data folder and reads the active one. Writes
// nothing; a failure to list the folder logbooks is the only error.
std::unique_ptr<LogbookRegistry> open_logbooks(std::filesystem::path data_folder,
                                               std::shared_ptr<LogbookServices> services,
                                               std::shared_ptr<RegistryFiles> files = real_registry_files(),
                                               RegistryTimings timings = {});

class LogbookRegistry {
public:
    ~LogbookRegistry();
    LogbookRegistry(const LogbookRegistry&) = delete;
    LogbookRegistry& operator=(const LogbookRegistry&) = delete;

    const std::filesystem::path& data_folder() const { return data_folder_; }

    void set_change_callback(ChangeCallback callback);
    void set_progress_callback(ProgressCallback callback);
    void start_logbook_services();

    std::string active_logbook_id() const;
    std::shared_ptr<LogbookSession> active_logbook();
    std::vector<LogbookEntry> describe_logbooks();
    std::string create_logbook();
    void select_logbook(std::string_view id);
    LogbookSummary summarize_logbook_removal(std::string_view id);
    void remove_logbook(std::string_view id, std::string_view typed_name);
    std::vector<EquipmentSource> equipment_sources();
    // Tells the active logbook that the interface language changed.
    void language_changed();
    void close_logbooks();

    // For the backup pass and tests: the slot list itself.
    const std::shared_ptr<LogbookSlots>& entries() const { return entries_; }

private:
    friend std::unique_ptr<LogbookRegistry> open_logbooks(std::filesystem::path, std::shared_ptr<LogbookServices>,
                                                          std::shared_ptr<RegistryFiles>, RegistryTimings);
    LogbookRegistry(std::filesystem::path data_folder, std::shared_ptr<LogbookServices> services,
                    std::shared_ptr<RegistryFiles> files, RegistryTimings timings);

    std::shared_ptr<LogbookSession> logbook_state(std::string_view id);
    void install_session_callbacks(const std::string& id, const std::shared_ptr<LogbookSession>& session);
    // Gives every session the wrappers of the current callbacks.
    void reinstall_callbacks();
    std::shared_ptr<std::atomic<bool>> start_logbook_background(std::shared_ptr<LogbookSession> session);
    std::shared_ptr<LogbookSession> check_logbook_not_active(std::string_view id);

    std::filesystem::path data_folder_;
    std::shared_ptr<LogbookServices> services_;
    std::shared_ptr<RegistryFiles> files_;
    RegistryTimings timings_;
    std::shared_ptr<LogbookSlots> entries_;
    std::shared_ptr<ActiveLogbook> active_;
    std::shared_ptr<std::atomic<bool>> closing_;
    Guarded<std::optional<ChangeCallback>> on_change_;
    Guarded<std::optional<ProgressCallback>> on_progress_;
};

}  // namespace korvale::logbooks
