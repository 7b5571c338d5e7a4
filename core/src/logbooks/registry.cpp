/*
 * Finds the logbooks in the data folder, gives each a session, and keeps one of them active while
 * the others work in the background. open_logbooks builds the slot list and starts nothing;
 * start_logbook_services then starts session workers for the active logbook, a background thread
 * for each other one, and the periodic backup. Creating, selecting and removing change the list
 * under its lock, and a switch writes the active file before the id in memory. Threads and
 * callbacks capture shared state, not the registry itself. close_logbooks makes the last backup,
 * sets the stop flags and closes the sessions.
 */
#include "logbooks/registry.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "logbooks/messages.hpp"
#include "logbooks/store.hpp"

namespace korvale::logbooks {

namespace fs = std::filesystem;
using Slots = std::vector<LogbookSlot>;
using Flag = std::shared_ptr<std::atomic<bool>>;

namespace {

constexpr std::string_view kUnavailable = "logbooks unavailable";
constexpr std::string_view kUnknown = "unknown logbook";
constexpr std::string_view kActiveMissing = "the active logbook is missing";
// A longer active file is damaged; it is read as "main".
constexpr std::size_t kActiveFileLimit = 4096;

// Runs f under the slot-list lock. A korvale::Error from f is an answer,
// not a fault: the lock stays usable and the error is thrown after release.
// Anything else escaping f poisons the lock.
template <class F>
auto under(LogbookSlots& entries, F&& f) {
    using R = std::invoke_result_t<F&, Slots&>;
    // Filled inside the lambda and thrown outside it, so the guard sees a normal return even when
    // f refuses.
    std::optional<Error> failure;
    // A void result needs its own branch, since std::optional<void> cannot exist.
    if constexpr (std::is_void_v<R>) {
        entries.with([&](Slots& slots) {
            try {
                f(slots);
            } catch (const Error& e) {
                failure = e;
            }
        });
        if (failure) throw *failure;
    } else {
        // The optional gives the lambda something to return after an Error without asking R for a
        // default constructor. Past the failure check below it is known to hold a value.
        auto result = entries.with([&](Slots& slots) -> std::optional<R> {
            try {
                return f(slots);
            } catch (const Error& e) {
                failure = e;
                return std::nullopt;
            }
        });
        if (failure) throw *failure;
        return std::move(*result);
    }
}

// The iterator is good only while the list lock is held, and only until a slot is added or erased.
Slots::iterator find_slot(Slots& slots, std::string_view id) {
    return std::find_if(slots.begin(), slots.end(), [&](const LogbookSlot& s) { return s.id == id; });
}

// A slot without a background thread, such as the active one, has a null flag; that is skipped.
void set_flag(Flag& flag) {
    if (flag) flag->store(true);
}

// Sleeps in poll slices until delay has passed; false as soon as the flag
// is seen set.
bool wait_unless_set(const std::atomic<bool>& flag, std::chrono::milliseconds delay, std::chrono::milliseconds poll) {
    // The steady clock keeps the wait unaffected by changes of the wall clock. With a delay of
    // 1000 ms and a poll of 300 ms the sleeps are about 300, 300, 300 and 100 ms, so a set flag is
    // noticed within about one poll.
    const auto deadline = std::chrono::steady_clock::now() + delay;
    for (;;) {
        // Checked before the deadline, so a flag already set wins even when the delay is zero or
        // has just run out.
        if (flag.load()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(poll, deadline - now));
    }
}

// A thread the registry never joins itself (the process does, at its
// end); a failure to start it is ignored.
void start_detached(std::string name, std::function<void()> body) {
    // Because the process joins the thread at its end, a looping body must watch a flag that
    // someone sets, or the exit would wait for it without end.
    try {
        spawn_joined_at_exit(std::move(name), std::move(body));
    } catch (const std::system_error&) {
    }
}

// The listing of logbooks is lenient: any text form of a UUID, either case.
std::vector<std::string> listed_logbooks(const fs::path& data_folder) {
    const fs::path dir = data_folder / kLogbooksFolder;
    std::error_code ec;
    // No logbooks folder is the normal state of a fresh data folder and gives an empty list; a
    // folder that exists but cannot be opened is an error.
    if (!fs::is_directory(dir, ec)) return {};
    fs::directory_iterator it(dir, ec);
    if (ec) throw Error(ec.message());
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) throw Error(ec.message());
        std::string name = it->path().filename().string();
        if (!text::is_valid_utf8(name) || !parse_uuid(name)) continue;
        std::error_code status_ec;
        // The status follows links, and the entry counts only if something other than a folder
        // stands at the database's name. A logbook folder without a database is therefore not
        // listed.
        const auto status = fs::status(it->path() / kDatabaseFile, status_ec);
        if (status_ec || !fs::exists(status) || fs::is_directory(status)) continue;
        names.push_back(std::move(name));
    }
    // Directory iteration has no defined order; sorting gives the slots the same order at each
    // start.
    std::sort(names.begin(), names.end());
    return names;
}

// Never fails on a bad active file: one that is missing, too long, not UTF-8 or not a valid id
// gives "main". Surrounding whitespace is trimmed, so an id followed by a newline is still
// accepted.
std::string read_active_id(const fs::path& data_folder) {
    try {
        const std::string bytes = files::read_capped(data_folder / kLogbooksFolder / kActiveFile, kActiveFileLimit);
        if (!text::is_valid_utf8(bytes)) return std::string(kMainLogbook);
        const std::string id(text::trim(bytes));
        if (is_valid_logbook_id(id)) return id;
    } catch (const Error&) {
    }
    return std::string(kMainLogbook);
}

class RealRegistryFiles final : public RegistryFiles {
public:
    void create_folders(const fs::path& folder) override { files::create_folders_synced(folder); }
    void write_file(const fs::path& path, std::string_view bytes) override { files::write_synced(path, bytes); }
    void replace(const fs::path& from, const fs::path& to) override { files::replace_synced(from, to); }
};

}  // namespace

// Stricter than the listing: a UUID passes only in the exact spelling to_string gives it, so one
// logbook cannot go by two ids. The id is later used as a folder name and compared as plain text.
bool is_valid_logbook_id(std::string_view id) {
    if (id == kMainLogbook) return true;
    const auto parsed = parse_uuid(id);
    return parsed && parsed->to_string() == id;
}

// "main" has no folder of its own; its files lie directly in the data folder, which also holds the
// folder of the other logbooks. The id is joined as given, so checking it is up to the caller.
fs::path logbook_folder(const fs::path& data_folder, std::string_view id) {
    if (id == kMainLogbook) return data_folder;
    return data_folder / kLogbooksFolder / fs::path(std::string(id));
}

std::shared_ptr<RegistryFiles> real_registry_files() { return std::make_shared<RealRegistryFiles>(); }

// Writes the id under a second name and then puts that file in the active file's place, so a write
// that fails halfway leaves the earlier choice readable. It changes the disk only; callers update
// ActiveLogbook themselves afterwards.
void set_active_logbook(RegistryFiles& files, const fs::path& data_folder, std::string_view id) {
    const fs::path dir = data_folder / kLogbooksFolder;
    files.create_folders(dir);
    files.write_file(dir / kActiveNewFile, id);
    files.replace(dir / kActiveNewFile, dir / kActiveFile);
}

// Returns a copy, so the caller needs no lock to use it. The member is spelled this->lock because
// the local guard of the same name hides it.
std::string ActiveLogbook::read() const {
    std::shared_lock lock(this->lock);
    return id;
}

void ActiveLogbook::write(std::string value) {
    std::unique_lock lock(this->lock);
    id = std::move(value);
}

// The list is held weakly: it owns the sessions, and each session owns a hook of this type, so a
// strong pointer would form a cycle that is never freed. An empty result can mean no other
// logbooks, but also a list that is gone, poisoned or busy for half a second.
std::vector<std::shared_ptr<LogbookSession>> OtherLogbooks::sessions() const {
    std::vector<std::shared_ptr<LogbookSession>> out;
    const auto entries = entries_.lock();
    if (!entries) return out;
    const std::string active = active_->read();
    try {
        // The registry stops sessions' workers while it holds the list, and
        // the caller may be one of those workers: waiting for the list
        // without end would wait for its own stop.
        const bool listed = entries->try_with_for(std::chrono::milliseconds(500), [&](Slots& slots) {
            for (const auto& slot : slots)
                if (slot.id != active) out.push_back(slot.session);
        });
        if (!listed) out.clear();
    } catch (const Error&) {
        out.clear();
    }
    return out;
}

// Compares after sessions() has released the list, with the shared pointers keeping the sessions
// alive. Null does not prove the collection is absent, since sessions() also comes back empty when
// it could not get the list.
std::shared_ptr<LogbookSession> OtherLogbooks::find_by_collection(const Uuid& collection) const {
    for (auto& session : sessions())
        if (session->cached_collection() == collection) return session;
    return nullptr;
}

// ---------------------------------------------------------------- registry

LogbookRegistry::LogbookRegistry(fs::path data_folder, std::shared_ptr<LogbookServices> services,
                                 std::shared_ptr<RegistryFiles> files, RegistryTimings timings)
    : data_folder_(std::move(data_folder)),
      services_(std::move(services)),
      files_(std::move(files)),
      timings_(timings),
      entries_(std::make_shared<LogbookSlots>(std::string(kUnavailable))),
      active_(std::make_shared<ActiveLogbook>()),
      closing_(std::make_shared<std::atomic<bool>>(false)),
      on_change_(std::string("change callback unavailable")),
      on_progress_(std::string("progress callback unavailable")) {}

// Stops nothing: the stop flags are set by close_logbooks, which has to run first. Background
// threads hold shared pointers of their own, so they do not depend on the registry object.
LogbookRegistry::~LogbookRegistry() = default;

std::unique_ptr<LogbookRegistry> open_logbooks(fs::path data_folder, std::shared_ptr<LogbookServices> services,
                                               std::shared_ptr<RegistryFiles> files, RegistryTimings timings) {
    std::vector<std::string> ids{std::string(kMainLogbook)};
    for (auto& name : listed_logbooks(data_folder)) ids.push_back(std::move(name));
    std::string active = read_active_id(data_folder);
    // An active logbook that is not set up yet has no database and so is not in the listing; it
    // still needs a slot. If the file names such an id and nothing else is listed, ids becomes
    // "main" followed by that id.
    if (std::find(ids.begin(), ids.end(), active) == ids.end()) ids.push_back(active);

    std::unique_ptr<LogbookRegistry> registry(
        new LogbookRegistry(std::move(data_folder), std::move(services), std::move(files), timings));
    registry->active_->write(active);
    Slots slots;
    for (auto& id : ids) {
        // The session is made in its own statement because the next line moves the id away.
        auto session = registry->logbook_state(id);
        slots.push_back(LogbookSlot{std::move(id), std::move(session), nullptr});
    }
    registry->entries_->with([&](Slots& s) { s = std::move(slots); });
    return registry;
}

// Builds the session with its hook but without callbacks or threads; callers add those as the slot
// needs them. It does not take the list lock, so it may be called while that is held.
std::shared_ptr<LogbookSession> LogbookRegistry::logbook_state(std::string_view id) {
    auto session = services_->new_logbook_session(logbook_folder(data_folder_, id));
    session->set_data_folder(data_folder_);
    session->store_session_hook(std::make_shared<OtherLogbooks>(entries_, active_));
    return session;
}

namespace {

template <class T>
std::optional<T> copy_of(Guarded<std::optional<T>>& slot) {
    try {
        return slot.with([](std::optional<T>& v) { return v; });
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace

// The wrapper compares the id at the time of the call, so a switch silences the left logbook and
// lets the chosen one speak without installing anything again. A callback not set yet is skipped
// here and installed later by reinstall_callbacks.
void LogbookRegistry::install_session_callbacks(const std::string& id, const std::shared_ptr<LogbookSession>& session) {
    if (auto change = copy_of(on_change_)) {
        session->install_change_callback([id, active = active_, callback = std::move(*change)] {
            if (active->read() == id) callback();
        });
    }
    if (auto progress = copy_of(on_progress_)) {
        session->install_progress_callback(
            [id, active = active_, callback = std::move(*progress)](const json::Value& v) {
                if (active->read() == id) callback(v);
            });
    }
}

namespace {

// A poisoned slot drops the callback.
template <class T>
void store_callback(Guarded<std::optional<T>>& slot, T callback) {
    try {
        slot.with([&](std::optional<T>& held) { held = std::move(callback); });
    } catch (const Error&) {
    }
}

}  // namespace

void LogbookRegistry::reinstall_callbacks() {
    try {
        under(*entries_, [&](Slots& slots) {
            for (auto& slot : slots) install_session_callbacks(slot.id, slot.session);
        });
    } catch (const Error&) {
    }
}

void LogbookRegistry::set_change_callback(ChangeCallback callback) {
    // The callback slot is released before the list is locked. Holding both here would reverse the
    // order used by install_session_callbacks, which reads the slot under the list lock, and could
    // deadlock.
    store_callback(on_change_, std::move(callback));
    reinstall_callbacks();
}

void LogbookRegistry::set_progress_callback(ProgressCallback callback) {
    store_callback(on_progress_, std::move(callback));
    reinstall_callbacks();
}

// The returned flag is the one handle for ending the thread, so the caller must keep it in the
// slot. It is looked at between steps only: a step already running finishes first, and the thread
// keeps the session alive until then.
Flag LogbookRegistry::start_logbook_background(std::shared_ptr<LogbookSession> session) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    start_detached("korvale-logbook-background", [session = std::move(session), stop, t = timings_] {
        auto delay = t.first_sync_delay;
        for (;;) {
            if (!wait_unless_set(*stop, delay, t.poll)) return;
            try {
                // Each step chooses the wait before the next one; a step that throws gets the
                // fixed delay for failures and the loop goes on.
                delay = session->logbook_background_step();
            } catch (...) {
                delay = t.failed_step_delay;
            }
        }
    });
    return stop;
}

void LogbookRegistry::start_logbook_services() {
    const std::string active = active_logbook_id();
    under(*entries_, [&](Slots& slots) {
        for (auto& slot : slots) {
            if (slot.id != active)
                slot.background_stop = start_logbook_background(slot.session);
            else
                slot.session->start_session_workers();
        }
    });
    start_detached("korvale-backup", [data_folder = data_folder_, entries = entries_, closing = closing_,
                                      services = services_, t = timings_] {
        try {
            services->clear_backup_leftovers(data_folder, entries);
        } catch (...) {
        }
        // The wait comes first, so the first periodic backup happens one full interval after the
        // start. Setting closing_ ends the loop, but does not interrupt a backup in progress.
        while (wait_unless_set(*closing, t.backup_interval, t.poll)) {
            try {
                services->back_up_all_logbooks(data_folder, entries, BackupMode::periodic);
            } catch (...) {
            }
        }
    });
}

std::string LogbookRegistry::active_logbook_id() const { return active_->read(); }

std::shared_ptr<LogbookSession> LogbookRegistry::active_logbook() {
    const std::string active = active_logbook_id();
    return under(*entries_, [&](Slots& slots) {
        auto it = find_slot(slots, active);
        if (it == slots.end()) throw Error(std::string(kActiveMissing));
        return it->session;
    });
}

// Copies ids and sessions under the lock and reads the names after releasing it, so a slow
// database does not hold up the list.
std::vector<LogbookEntry> LogbookRegistry::describe_logbooks() {
    const std::string active = active_logbook_id();
    auto pairs = under(*entries_, [](Slots& slots) {
        std::vector<std::pair<std::string, std::shared_ptr<LogbookSession>>> out;
        for (const auto& slot : slots) out.emplace_back(slot.id, slot.session);
        return out;
    });
    std::vector<LogbookEntry> entries;
    for (auto& [id, session] : pairs) {
        LogbookEntry entry{id, std::nullopt, id == active, false};
        try {
            entry.name = session->read_logbook_name();
        } catch (const Error&) {
            entry.unreadable = true;
        }
        // Hides a logbook that was never set up, such as an unused "main", unless it is the active
        // one. An unreadable logbook stays in the answer, marked as such.
        if (!entry.name && !entry.active && !entry.unreadable) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string LogbookRegistry::create_logbook() {
    const std::string previous = active_logbook_id();
    return under(*entries_, [&](Slots& slots) {
        auto it = find_slot(slots, previous);
        if (it == slots.end()) throw Error(std::string(kActiveMissing));
        // Refuses a second unfinished logbook: the active one must have a name before another is
        // started.
        if (!it->session->read_logbook_name()) throw Error("finish this logbook first");
        std::string id = new_uuid_v4_text();
        // Comes before any change in memory, so if the file cannot be written the old logbook
        // stays active with its workers running.
        set_active_logbook(*files_, data_folder_, id);
        auto session = logbook_state(id);
        install_session_callbacks(id, session);
        // The left logbook goes from session workers to a background thread. Both lines must
        // precede push_back, which may move the slots and invalidate the iterator.
        it->session->stop_session_workers();
        it->background_stop = start_logbook_background(it->session);
        slots.push_back(LogbookSlot{id, std::move(session), nullptr});
        active_->write(id);
        return id;
    });
}

void LogbookRegistry::select_logbook(std::string_view id_view) {
    if (!is_valid_logbook_id(id_view)) throw Error(std::string(kUnknown));
    const std::string id(id_view);
    const std::string previous = active_logbook_id();
    if (previous == id) return;
    under(*entries_, [&](Slots& slots) {
        auto target = find_slot(slots, id);
        if (target == slots.end()) throw Error(std::string(kUnknown));
        // A logbook without a name cannot be chosen, and one whose name cannot be read refuses the
        // switch with its own error.
        if (!target->session->read_logbook_name()) throw Error("this logbook is not ready");
        auto left = find_slot(slots, previous);
        if (left == slots.end()) throw Error(std::string(kActiveMissing));

        bool discard = false;
        // Leaving a logbook that never got a name throws it away. "main" is exempt, and so is one
        // that fails to read, since a failed read does not show that it is empty.
        if (previous != kMainLogbook) {
            try {
                discard = !left->session->read_logbook_name();
            } catch (const Error&) {
                discard = false;
            }
        }
        // Taken now because erasing the left slot below invalidates iterators from that position
        // on, possibly including target.
        const std::shared_ptr<LogbookSession> chosen = target->session;
        set_active_logbook(*files_, data_folder_, id);
        if (discard) {
            try {
                left->session->discard_unjoined_logbook();
            } catch (const Error&) {
                // The active file already names the new logbook, while memory still has the old
                // one; the file is put back so both agree. If that fails too, the error thrown on
                // is still the one from the discard.
                try {
                    set_active_logbook(*files_, data_folder_, previous);
                } catch (const Error&) {
                }
                throw;
            }
            slots.erase(left);
        } else {
            left->session->stop_session_workers();
        }
        active_->write(id);
        // Only after the left logbook's daemons are gone: both may want the
        // same port.
        chosen->start_session_workers();
        // Looks the slots up by id again, since the earlier iterators may be invalid. The chosen
        // logbook's background thread is told to stop, and the left one gets a thread if its slot
        // was not erased.
        for (auto& slot : slots) {
            if (slot.id == id) {
                set_flag(slot.background_stop);
                slot.background_stop.reset();
            } else if (slot.id == previous) {
                slot.background_stop = start_logbook_background(slot.session);
            }
        }
    });
}

// The list is unlocked again on return, so the slot may change before the caller acts;
// remove_logbook therefore searches for it a second time.
std::shared_ptr<LogbookSession> LogbookRegistry::check_logbook_not_active(std::string_view id) {
    if (!is_valid_logbook_id(id)) throw Error(std::string(kUnknown));
    if (id == active_logbook_id()) throw Error(messages::switch_to_another_logbook_first());
    return under(*entries_, [&](Slots& slots) {
        auto it = find_slot(slots, id);
        if (it == slots.end()) throw Error(std::string(kUnknown));
        return it->session;
    });
}

LogbookSummary LogbookRegistry::summarize_logbook_removal(std::string_view id) {
    return check_logbook_not_active(id)->removal_summary_snapshot();
}

void LogbookRegistry::remove_logbook(std::string_view id_view, std::string_view typed_name) {
    const std::string id(id_view);
    auto session = check_logbook_not_active(id);
    const auto name = session->read_logbook_name();
    if (!name || *name != text::trim(typed_name)) throw Error(messages::type_the_logbook_name_exactly());
    std::optional<Error> removal;
    under(*entries_, [&](Slots& slots) {
        auto it = find_slot(slots, id);
        if (it == slots.end()) throw Error(std::string(kUnknown));
        // The thread is told to stop before the files go, but it is not waited for.
        Flag stop = std::move(it->background_stop);
        set_flag(stop);
        try {
            it->session->remove_logbook_files();
        } catch (const Error& e) {
            // Kept instead of thrown, because the slot must first be brought in line with what is
            // left on disk. The caller gets the error after that, even if the database did go and
            // the slot was erased.
            removal = e;
        }
        std::error_code ec;
        const bool gone = !fs::exists(logbook_folder(data_folder_, id) / kDatabaseFile, ec);
        // "main" is the data folder itself and always the first slot: after
        // its files are gone it is a logbook not yet set up, like on a fresh
        // data folder.
        if (gone && id != kMainLogbook) {
            slots.erase(it);
        } else {
            // Reached for "main" and for a logbook whose database is still there: the old session
            // was asked to remove its files, so a new one takes its place. It is not the active
            // logbook, so it gets a background thread and not session workers.
            it->session = logbook_state(id);
            install_session_callbacks(id, it->session);
            it->background_stop = start_logbook_background(it->session);
        }
    });
    if (removal) throw *removal;
}

std::vector<EquipmentSource> LogbookRegistry::equipment_sources() {
    auto pairs = under(*entries_, [](Slots& slots) {
        std::vector<std::pair<std::string, std::shared_ptr<LogbookSession>>> out;
        for (const auto& slot : slots) out.emplace_back(slot.id, slot.session);
        return out;
    });
    std::vector<EquipmentSource> out;
    for (auto& [id, session] : pairs)
        for (auto& source : session->equipment_sources_of(id)) out.push_back(std::move(source));
    return out;
}

void LogbookRegistry::language_changed() {
    std::shared_ptr<LogbookSession> active;
    try {
        active = active_logbook();
    } catch (const Error&) {
        return;  // no logbook yet, or none chosen
    }
    // Called after active_logbook has released the list, so the session is free to use the list
    // itself.
    active->language_changed();
}

void LogbookRegistry::close_logbooks() {
    // Only the first call makes the backup, and it does so before the sessions are closed. The
    // same flag ends the periodic backup thread; later calls go straight to the closing below.
    if (!closing_->exchange(true)) {
        try {
            services_->back_up_all_logbooks(data_folder_, entries_, BackupMode::at_exit);
        } catch (...) {
        }
    }
    try {
        entries_->with([](Slots& slots) {
            for (auto& slot : slots) {
                set_flag(slot.background_stop);
                // Caught for each session, so one that fails to close does not keep the rest open.
                try {
                    slot.session->close_logbook_session();
                } catch (const Error&) {
                }
            }
        });
    } catch (const Error&) {
    }
}

}  // namespace korvale::logbooks
