#include "base/threads.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace korvale {

namespace {

// Linux keeps 15 bytes of a thread name; cut on a character boundary so the
// name stays valid UTF-8.
std::string kernel_name(const std::string& name) {
    if (name.size() <= 15) return name;
    std::size_t end = 15;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

void report(const std::string& name, const std::string& what) noexcept {
    std::fprintf(stderr, "korvale: thread %s failed: %s\n", name.c_str(), what.c_str());
}

struct LedgerEntry {
    std::thread thread;
    // Set once the thread's body and all it held are gone; none for a
    // handed-over thread, which is only joined.
    std::shared_ptr<bool> ended;
};

struct Ledger {
    std::mutex mutex;
    std::condition_variable changed;
    std::list<LedgerEntry> threads;
};

// Never destroyed: its threads may still mark themselves ended while the
// process's statics go.
Ledger& ledger() {
    static Ledger* const kept = new Ledger;
    return *kept;
}

// With the lock held. An ended thread has only its last instructions left,
// so joining it does not wait.
void join_ended(Ledger& l) {
    for (auto it = l.threads.begin(); it != l.threads.end();) {
        if (it->ended && *it->ended) {
            it->thread.join();
            it = l.threads.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

void spawn_joined_at_exit(std::string name, std::function<void()> body) {
    Ledger& l = ledger();
    auto ended = std::make_shared<bool>(false);
    std::thread thread = spawn_named(std::move(name), [&l, ended, body = std::move(body)]() mutable {
        struct Mark {
            Ledger& l;
            std::shared_ptr<bool> ended;
            ~Mark() {
                std::lock_guard lock(l.mutex);
                *ended = true;
                l.changed.notify_all();
            }
        } mark{l, ended};
        // Destroyed before the mark: what the body holds (a session, a
        // socket) goes while the thread still counts as running.
        const std::function<void()> run = std::move(body);
        run();
    });
    std::lock_guard lock(l.mutex);
    join_ended(l);
    try {
        l.threads.push_back(LedgerEntry{std::move(thread), std::move(ended)});
    } catch (...) {
        if (thread.joinable()) thread.detach();  // no memory for its entry: nothing better is left
    }
}

void join_at_exit(std::thread thread) noexcept {
    if (!thread.joinable()) return;
    // A thread of the ledger joins it, so that it counts as ended once it
    // has, is joined as soon as it ends, and keeps the exit to its deadline
    // should it never end.
    auto handed = std::make_shared<std::thread>(std::move(thread));
    try {
        spawn_joined_at_exit("join", [handed] { handed->join(); });
        return;
    } catch (...) {
    }
    if (!handed->joinable()) return;  // the joiner started and took it
    Ledger& l = ledger();
    try {
        std::lock_guard lock(l.mutex);
        l.threads.push_back(LedgerEntry{std::move(*handed), nullptr});
    } catch (...) {
        handed->detach();  // no memory for its entry: nothing better is left
    }
}

namespace {

std::atomic<bool> ending{false};

}  // namespace

bool process_ending() noexcept { return ending.load(); }

bool join_started_threads(std::chrono::milliseconds patience) {
    ending.store(true);
    Ledger& l = ledger();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::unique_lock lock(l.mutex);
    for (;;) {
        join_ended(l);
        const auto handed = std::find_if(l.threads.begin(), l.threads.end(), [](const auto& e) { return !e.ended; });
        if (handed != l.threads.end()) {
            std::thread thread = std::move(handed->thread);
            l.threads.erase(handed);
            lock.unlock();
            thread.join();
            lock.lock();
            continue;
        }
        if (l.threads.empty()) return true;
        if (l.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            join_ended(l);
            return l.threads.empty();
        }
    }
}

int leave_process(int code, std::chrono::milliseconds patience) {
    bool joined = false;
    try {
        joined = join_started_threads(patience);
    } catch (...) {
    }
    if (joined) return code;
    std::fprintf(stderr, "korvale: threads still running at exit; leaving at once\n");
    std::fflush(nullptr);
    std::_Exit(code);
}

void set_current_thread_name(const std::string& name) noexcept {
    try {
        pthread_setname_np(pthread_self(), kernel_name(name).c_str());
    } catch (...) {
        // Naming is cosmetic; an allocation failure here is not worth a crash.
    }
}

void yield_cores_to_requests() noexcept {
    // A Linux thread has a nice value of its own, which the threads it
    // starts take over. Failing leaves it as it was: it only runs sooner.
    constexpr int kBackground = 10;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBackground);
}

unsigned usable_cores() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0
                          ? CPU_COUNT(&set)
                          : static_cast<int>(std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max(1, cores));
}

std::thread spawn_named(std::string name, std::function<void()> body) {
    return std::thread([name = std::move(name), body = std::move(body)]() noexcept {
        set_current_thread_name(name);
        try {
            body();
        } catch (const Error& e) {
            report(name, e.full_text());
        } catch (const std::exception& e) {
            report(name, e.what());
        } catch (...) {
            report(name, "unknown error");
        }
    });
}

void RwLock::lock() {
    std::unique_lock lk(mutex_);
    ++waiting_writers_;
    writers_cv_.wait(lk, [&] { return !writer_active_ && active_readers_ == 0; });
    --waiting_writers_;
    writer_active_ = true;
}

bool RwLock::try_lock() {
    std::lock_guard lk(mutex_);
    if (writer_active_ || active_readers_ != 0) return false;
    writer_active_ = true;
    return true;
}

void RwLock::unlock() {
    std::lock_guard lk(mutex_);
    writer_active_ = false;
    if (waiting_writers_ != 0)
        writers_cv_.notify_one();
    else
        readers_cv_.notify_all();
}

void RwLock::lock_shared() {
    std::unique_lock lk(mutex_);
    // A waiting writer holds back new readers, so a stream of readers cannot
    // starve it.
    readers_cv_.wait(lk, [&] { return !writer_active_ && waiting_writers_ == 0; });
    ++active_readers_;
}

bool RwLock::try_lock_shared() {
    std::lock_guard lk(mutex_);
    if (writer_active_ || waiting_writers_ != 0) return false;
    ++active_readers_;
    return true;
}

void RwLock::unlock_shared() {
    std::lock_guard lk(mutex_);
    --active_readers_;
    if (active_readers_ == 0 && waiting_writers_ != 0) writers_cv_.notify_one();
}

}  // namespace korvale
