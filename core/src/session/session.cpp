/*
 * Runs the lifetime of one open logbook: it hands out store handles, passes changes and progress
 * to the front end, and stops the logbook's workers. Requests enter through open_joined_store,
 * which takes a kept connection or opens a new one, then tries the one-time opening steps.
 * Subsystems keep their state in slots, found by key. Closing has an order: the closed flag goes
 * up, the slot hooks run, and then the connection pool is emptied. Shared state sits behind guards
 * that raise an Error once poisoned, which the callback methods turn into doing nothing.
 */
#include "session/session.hpp"

#include <iostream>

#include "base/error.hpp"
#include "base/files.hpp"
#include "logbooks/store.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::session {

namespace fs = std::filesystem;

namespace {

constexpr Message kConnectionUnavailable{"stan połączeń jest niedostępny", "connection state is unavailable"};
// Nothing to sync yet: look again in five minutes.
constexpr std::chrono::milliseconds kIdleStep{300'000};


class RealLogbookFiles final : public LogbookFiles {
public:
    void move(const fs::path& from, const fs::path& to) override { files::move_no_replace(from, to); }
};

}  // namespace

std::shared_ptr<LogbookFiles> real_logbook_files() { return std::make_shared<RealLogbookFiles>(); }

// data_folder_ copies the member folder_, not the parameter, which has been moved from by then;
// this relies on folder_ being declared first in the class.
Session::Session(fs::path folder, std::shared_ptr<platform::IdentityStore> store_context,
                 std::shared_ptr<LogbookFiles> files)
    : folder_(std::move(folder)),
      store_context_(std::move(store_context)),
      files_(std::move(files)),
      data_folder_(folder_),
      connection_(kConnectionUnavailable),
      others_(std::string("registry link unavailable")),
      write_authorization_(std::make_shared<store::WriteAuthorization>()) {}

// After an earlier close the first call does nothing. A hook that runs from here cannot use
// shared(): no shared owner is left, so it would throw.
Session::~Session() {
    close_logbook_session();
    // Newest first, as they were stopped: a slot may still reach an older one.
    while (!slots_.empty()) slots_.pop_back();
}

fs::path Session::data_folder() const {
    std::lock_guard lock(data_folder_mutex_);
    return data_folder_;
}

void Session::set_data_folder(const fs::path& data_folder) {
    std::lock_guard lock(data_folder_mutex_);
    data_folder_ = data_folder;
}

// The callbacks are copied under the guard and called after it is released, so a callback may use
// the connection state again without blocking on itself.
void Session::notify_changed() {
    std::optional<SessionCallbacks> callbacks;
    try {
        callbacks = connection_.with([](ConnectionState& s) { return s.callbacks; });
    } catch (const Error&) {
        return;  // a poisoned connection state reaches no one
    }
    callbacks->notify_changed();
}

ProgressThrottle Session::progress_reporter() {
    try {
        return ProgressThrottle(connection_.with([](ConnectionState& s) { return s.callbacks.progress_wrapper(); }));
    } catch (const Error&) {
        return ProgressThrottle(nullptr);
    }
}

std::shared_ptr<logbooks::OtherLogbooks> Session::others() {
    try {
        return others_.with([](auto& held) { return held; });
    } catch (const Error&) {
        return nullptr;
    }
}

std::shared_ptr<Session> Session::shared() {
    auto self = weak_from_this().lock();
    if (!self) throw Error("the logbook session is not shared");
    return self;
}

// The returned pointer stays good while slots_ grows: the vector may move its entries, but the
// object belongs to a shared pointer.
void* Session::slot_of(const void* key, detail::SlotEntry (*make)()) {
    std::lock_guard lock(slots_mutex_);
    for (const auto& entry : slots_)
        if (entry.key == key) return entry.object.get();
    // Made under the lock: a slot is default-constructed and asks the
    // session for nothing, so two threads asking at once get one.
    detail::SlotEntry made = make();
    slots_.push_back(std::move(made));
    return slots_.back().object.get();
}

// Works on a copy of the list, so a slot made while the hooks run is not visited. With three
// slots, the third made is stopped first. An Error from one hook is printed and the next hook
// still runs.
void Session::run_slot_hooks(bool closing) {
    std::vector<detail::SlotEntry> slots;
    {
        std::lock_guard lock(slots_mutex_);
        slots = slots_;
    }
    // Outside the lock: a hook waits for threads that may ask for slots.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
        auto* hook = closing && it->close ? it->close : it->stop;
        if (!hook) continue;
        try {
            hook(it->object.get(), *this);
        } catch (const Error& e) {
            std::cerr << "korvale: stopping the logbook's workers: " << e.full_text() << "\n";
        }
    }
}

std::unique_lock<std::mutex> Session::try_connection_lock() {
    return std::unique_lock(connection_lock_, std::try_to_lock);
}

void Session::store_session_hook(std::shared_ptr<logbooks::OtherLogbooks> others) {
    try {
        others_.with([&](auto& held) { held = std::move(others); });
    } catch (const Error&) {
        // a poisoned slot keeps what it held
    }
}

void Session::install_change_callback(logbooks::ChangeCallback callback) {
    auto shared = std::make_shared<const ChangedCallback>(std::move(callback));
    try {
        connection_.with([&](ConnectionState& s) {
            s.callbacks.changed = shared;
            s.callbacks.closed = closed_;
        });
    } catch (const Error&) {
    }
}

void Session::install_progress_callback(logbooks::ProgressCallback callback) {
    auto shared = std::make_shared<const ProgressCallback>(
        [callback = std::move(callback)](const ProgressPayload& p) { callback(json::to_value(p)); });
    try {
        connection_.with([&](ConnectionState& s) {
            s.callbacks.progress = shared;
            s.callbacks.closed = closed_;
        });
    } catch (const Error&) {
    }
}

// Discovery and station control belong to the active logbook: one that
// steps back stops them.
void Session::stop_session_workers() { run_slot_hooks(false); }

// exchange returns the old value, so the first caller does the work and a later one returns at
// once, even if the hooks are still running. The flag is up before the hooks, so workers that
// watch it can end and open_store_of stops using the pool.
void Session::close_logbook_session() {
    if (closed_->exchange(true)) return;
    run_slot_hooks(true);
    // Last: the workers just stopped may have held connections.
    store_pool_->clear();
}

std::chrono::milliseconds Session::logbook_background_step() { return kIdleStep; }

// The lock is not held while the store is opened, so two threads may both read the collection; the
// later one returns the value already kept. A failure is not remembered, so a logbook joined
// afterwards is found by a later call.
std::optional<Uuid> Session::cached_collection() {
    {
        std::lock_guard lock(collection_mutex_);
        if (collection_) return collection_;
    }
    std::error_code ec;
    if (!fs::exists(folder_ / logbooks::kDatabaseFile, ec)) return std::nullopt;
    std::optional<Uuid> found;
    try {
        store::Store s = logbooks::open_store(folder_, store_context_);
        found = store::require_context(s).collection;
    } catch (const Error&) {
        return std::nullopt;  // not joined, or unreadable: look again next time
    }
    std::lock_guard lock(collection_mutex_);
    if (!collection_) collection_ = found;
    return collection_;
}

namespace {

// While the session is open, a pooled connection is wrapped again and a newly opened one is
// adopted by the pool. Once closed, a new connection stays out of the pool. Both ways carry the
// same write authorization.
store::Store open_store_of(Session& session) {
    if (!session.closed())
        if (auto kept = session.store_pool().take(session.folder() / logbooks::kDatabaseFile))
            return store::Store{session.store_context(), std::move(*kept), session.write_authorization()};
    store::Store store = logbooks::open_store(session.folder(), session.store_context());
    store.authorization = session.write_authorization();
    if (!session.closed()) session.store_pool().adopt(store.connection);
    return store;
}

}  // namespace

// The flag is read again under the lock for a thread that waited while another ran the steps. It
// is set only after run_opening_steps returns, so an exception leaves the next opening to try
// again.
void Session::take_opening_steps(store::Store& store) {
    if (opening_steps_done_.load()) return;
    std::lock_guard lock(opening_steps_mutex_);
    if (opening_steps_done_.load()) return;
    try {
        logbooks::run_opening_steps(store, store_opening_steps());
        opening_steps_done_.store(true);
    } catch (...) {
        std::cerr << "korvale: the logbook's opening steps are not done yet: " << current_error().full_text() << "\n";
    }
}

store::Store open_joined_store(Session& session) {
    store::Store store = open_store_of(session);
    session.take_opening_steps(store);
    return store;
}

// The cast gives null for a null pointer and for a session of another class, so both end in the
// same error.
std::shared_ptr<Session> as_session(const std::shared_ptr<logbooks::LogbookSession>& session) {
    auto concrete = std::dynamic_pointer_cast<Session>(session);
    if (!concrete) throw Error("the active logbook is missing");
    return concrete;
}

}  // namespace korvale::session
