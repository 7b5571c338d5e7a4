#pragma once
// One open logbook's runtime: its folders, the context its stores are opened
// with, the callbacks to the front end and its lifecycle. It holds no open
// store: every request, worker and background step opens its own with
// open_joined_store. What a subsystem or request area keeps for the logbook
// between requests (workers, caches, endpoints) is a slot of that area's own
// type, which the session makes on first use and stops when the logbook
// steps back or closes. Shared by the registry, the requests on the logbook
// and its threads.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "base/monotonic.hpp"
#include "base/threads.hpp"
#include "logbooks/registry.hpp"
#include "logbooks/store.hpp"
#include "pairing/state.hpp"
#include "platform/secure_storage.hpp"
#include "session/connection_state.hpp"
#include "session/progress.hpp"
#include "store/connection_pool.hpp"
#include "store/store.hpp"

namespace korvale::store {
class WriteAuthorization;
}

namespace korvale::session {

class Session;

namespace detail {

// One slot as the session keeps it: the object, and its hooks when its type
// has them.
struct SlotEntry {
    const void* key = nullptr;
    std::shared_ptr<void> object;
    void (*stop)(void*, Session&) = nullptr;
    void (*close)(void*, Session&) = nullptr;
};

// One address per slot type: the key the session finds the slot by.
template <class Slot>
inline constexpr char slot_key = 0;

template <class Slot>
SlotEntry make_slot() {
    SlotEntry entry{&slot_key<Slot>, std::make_shared<Slot>()};
    if constexpr (requires(Slot & slot, Session & session) { slot.stop(session); })
        entry.stop = [](void* slot, Session& session) { static_cast<Slot*>(slot)->stop(session); };
    if constexpr (requires(Slot & slot, Session & session) { slot.close(session); })
        entry.close = [](void* slot, Session& session) { static_cast<Slot*>(slot)->close(session); };
    return entry;
}

}  // namespace detail

// The file moves of a logbook removal; tests put failures in.
class LogbookFiles {
public:
    virtual ~LogbookFiles() = default;
    // Moves from to to without replacing anything; throws korvale::Error
    // with the system's reason.
    virtual void move(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};
std::shared_ptr<LogbookFiles> real_logbook_files();

class Session : public logbooks::LogbookSession,
                public pairing::PairingSite,
                public std::enable_shared_from_this<Session> {
public:
    Session(std::filesystem::path folder, std::shared_ptr<platform::IdentityStore> store_context,
            std::shared_ptr<LogbookFiles> files = real_logbook_files());
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::filesystem::path& folder() const noexcept { return folder_; }
    // The data folder; the logbook folder until the registry sets it.
    std::filesystem::path data_folder() const;
    const std::shared_ptr<platform::IdentityStore>& store_context() const noexcept { return store_context_; }
    LogbookFiles& files() const noexcept { return *files_; }
    bool closed() const noexcept override { return closed_->load(); }
    // The session as its owners share it, for the threads that outlive a
    // request; an error for one that no shared pointer holds.
    std::shared_ptr<Session> shared();

    // The slot of type Slot, made (default-constructed) on its first use;
    // two threads asking at once get the same one. A slot type with a member
    // stop(Session&) has it called when the logbook steps back or closes;
    // one with close(Session&) has that called instead when it closes. The
    // hooks run in the reverse order of the slots' making, before the kept
    // store connections close; the slot itself lasts as long as the session.
    template <class Slot>
    Slot& slot() {
        return *static_cast<Slot*>(slot_of(&detail::slot_key<Slot>, &detail::make_slot<Slot>));
    }

    // Tells the front end the logbook changed; silent once closed or without
    // a callback.
    void notify_changed() override;
    // A reporter for one long job; it reports nothing once the session closes.
    ProgressThrottle progress_reporter();
    // The registry's view of the other open logbooks, if installed.
    std::shared_ptr<logbooks::OtherLogbooks> others();

    // Held for a whole join or sync; only ever tried. Empty (not owning)
    // while another thread holds it.
    std::unique_lock<std::mutex> try_connection_lock();
    // Connections of this logbook's store kept open between requests.
    store::ConnectionPool& store_pool() noexcept { return *store_pool_; }
    // The write checks kept for this session's stores.
    const std::shared_ptr<store::WriteAuthorization>& write_authorization() const noexcept {
        return write_authorization_;
    }
    // The network and pairing state with the callbacks; "connection state
    // is unavailable" once poisoned.
    Guarded<ConnectionState>& connection_state() noexcept { return connection_; }
    void with_pairing_state(const std::function<void(pairing::PairingState&)>& f) override {
        connection_.with([&](ConnectionState& state) { f(state); });
    }
    // The clock of the pairing window and of the countdowns the snapshot
    // shows; tests set a fake one before the session is used.
    const MonotonicClock& monotonic_clock() const noexcept override { return *monotonic_clock_.load(); }
    void set_monotonic_clock(const MonotonicClock& clock) noexcept { monotonic_clock_.store(&clock); }
    // Set once the session closes; the listener and workers end on it.
    const std::shared_ptr<std::atomic<bool>>& shutdown_flag() const noexcept { return closed_; }

    // What the registry asks of a session.
    void set_data_folder(const std::filesystem::path& data_folder) override;
    void store_session_hook(std::shared_ptr<logbooks::OtherLogbooks> others) override;
    void install_change_callback(logbooks::ChangeCallback callback) override;
    void install_progress_callback(logbooks::ProgressCallback callback) override;
    // What needs the request handlers (reading the logbook's name, removing
    // it, its removal summary and equipment sources, the workers that start
    // when it becomes active) is left to the class the session services
    // build; here nothing starts.
    void stop_session_workers() override;
    void start_session_workers() override {}
    void close_logbook_session() override;
    std::chrono::milliseconds logbook_background_step() override;
    std::optional<Uuid> cached_collection() override;
    // The steps the logbook's store takes once (logbooks::OpeningStep),
    // given by the class the session services build; here none.
    virtual std::span<const logbooks::OpeningStep> store_opening_steps() { return {}; }
    // Runs them on the first store this session opens, and again on later
    // openings only until they have all run to their end; a failure is
    // reported on standard error and never fails the opening.
    void take_opening_steps(store::Store& store);

private:
    void* slot_of(const void* key, detail::SlotEntry (*make)());
    // Runs the stop hooks, or with `closing` the close hooks (the stop hook
    // where a slot has none), newest slot first.
    void run_slot_hooks(bool closing);

    const std::filesystem::path folder_;
    const std::shared_ptr<platform::IdentityStore> store_context_;
    const std::shared_ptr<LogbookFiles> files_;
    mutable std::mutex data_folder_mutex_;
    std::filesystem::path data_folder_;
    std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
    Guarded<ConnectionState> connection_;
    std::atomic<const MonotonicClock*> monotonic_clock_{&steady_clock()};
    Guarded<std::shared_ptr<logbooks::OtherLogbooks>> others_;
    std::mutex connection_lock_;
    const std::shared_ptr<store::ConnectionPool> store_pool_ = store::ConnectionPool::create();
    const std::shared_ptr<store::WriteAuthorization> write_authorization_;
    std::mutex opening_steps_mutex_;
    std::atomic<bool> opening_steps_done_{false};
    // Set once, the first value found stays.
    std::mutex collection_mutex_;
    std::optional<Uuid> collection_;
    // Recursive: a slot may ask for another while it is made.
    std::recursive_mutex slots_mutex_;
    std::vector<detail::SlotEntry> slots_;  // in the order made
};

// A new store handle on the session's logbook, owned by the caller.
store::Store open_joined_store(Session& session);

// The concrete session behind one the registry hands out.
std::shared_ptr<Session> as_session(const std::shared_ptr<logbooks::LogbookSession>& session);

}  // namespace korvale::session
