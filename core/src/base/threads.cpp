#include "base/threads.hpp"

#include <algorithm>
#include <cstdio>

#include <pthread.h>
#include <sched.h>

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

}  // namespace

void set_current_thread_name(const std::string& name) noexcept {
    try {
        pthread_setname_np(pthread_self(), kernel_name(name).c_str());
    } catch (...) {
        // Naming is cosmetic; an allocation failure here is not worth a crash.
    }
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
