#pragma once
// Named threads that never reach std::terminate, state guards that turn an
// exception escaping while held into a "poisoned" state, and a
// writer-preferring read-write lock.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>

#include "base/error.hpp"
#include "base/messages.hpp"

namespace korvale {

// Starts a thread named `name` (cut to the 15 bytes Linux keeps). Whatever
// the body throws is caught and reported on standard error.
std::thread spawn_named(std::string name, std::function<void()> body);
// Threads that nobody waits for one by one (a connection's session, a
// background loop) still end before the process does: static objects go
// once main returns, and a thread still running then reads through them
// gone. These are kept in one process-wide ledger, joined by
// join_started_threads at the end of main; finished ones are joined as new
// ones start, so the ledger holds only threads that still run.
void spawn_joined_at_exit(std::string name, std::function<void()> body);
// Hands a started thread to the ledger instead of detaching it (a thread
// that cannot join itself, a worker whose slot was replaced). Its owner
// has told it to stop.
void join_at_exit(std::thread thread) noexcept;
// Joins every thread of the ledger, and those they start meanwhile; their
// owners must have told them to stop. False when some still ran at the
// deadline: the process must then leave without running its static
// destructors (leave_process).
bool join_started_threads(std::chrono::milliseconds patience);
// True once join_started_threads has begun: a ledger thread that waits on
// what no logbook's closing stops (a program it reaps) gives up then.
bool process_ending() noexcept;
// The end of main: joins the ledger, and when a thread does not end in
// time, says so on standard error and ends the process with `code` at
// once (std::_Exit, after flushing the standard streams). Returns `code`.
int leave_process(int code, std::chrono::milliseconds patience = std::chrono::seconds(30));
// Names the calling thread.
void set_current_thread_name(const std::string& name) noexcept;
// Lets the calling thread, and the threads it starts from now on, yield the
// cores to the others: for work made ahead of the requests that will ask
// for it, which should not slow the requests asking now.
void yield_cores_to_requests() noexcept;
// The cores this process may run on (its affinity), at least 1.
unsigned usable_cores() noexcept;

// A value behind a mutex. with() runs a function on the value while holding
// the lock; when the function throws, the guard is poisoned and every later
// call throws the state's error ("rotor state unavailable") instead. The
// function must not call with() on the same guard (the mutex is not
// recursive) nor keep a reference to the value past its return.
template <class T>
class Guarded {
public:
    template <class... Args>
    Guarded(Message state_error, Args&&... args) : error_(state_error), value_(std::forward<Args>(args)...) {}
    template <class... Args>
    Guarded(std::string state_error, Args&&... args)
        : error_(std::move(state_error)), value_(std::forward<Args>(args)...) {}

    template <class F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        if (poisoned_) throw Error(error_text());
        try {
            return std::forward<F>(f)(value_);
        } catch (...) {
            poisoned_ = true;
            throw;
        }
    }

    // As with(), but gives up and answers false when the lock stays taken
    // past `wait`.
    template <class F, class Rep, class Period>
    bool try_with_for(std::chrono::duration<Rep, Period> wait, F&& f) {
        std::unique_lock lock(mutex_, wait);
        if (!lock.owns_lock()) return false;
        if (poisoned_) throw Error(error_text());
        try {
            std::forward<F>(f)(value_);
        } catch (...) {
            poisoned_ = true;
            throw;
        }
        return true;
    }

    bool poisoned() const {
        std::lock_guard lock(mutex_);
        return poisoned_;
    }
    std::string error_text() const {
        if (const auto* m = std::get_if<Message>(&error_)) return tr(*m);
        return std::get<std::string>(error_);
    }

private:
    std::variant<Message, std::string> error_;
    mutable std::timed_mutex mutex_;
    bool poisoned_ = false;
    T value_;
};

// A waiting writer holds back new readers. Satisfies SharedMutex, so it works
// with std::shared_lock and std::unique_lock. A thread must not take a shared
// lock it already holds: with a writer waiting, that waits forever.
class RwLock {
public:
    void lock();
    bool try_lock();
    void unlock();
    void lock_shared();
    bool try_lock_shared();
    void unlock_shared();

private:
    std::mutex mutex_;
    std::condition_variable readers_cv_;
    std::condition_variable writers_cv_;
    unsigned active_readers_ = 0;
    unsigned waiting_writers_ = 0;
    bool writer_active_ = false;
};

}  // namespace korvale
