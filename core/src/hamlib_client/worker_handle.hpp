#pragma once
// A station worker thread with the flag that ends it. Stopping sets the
// flag and joins; a handle dropped without stop() stops it the same way, so
// no worker outlives the status it writes.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace korvale::hamlib_client {

struct WorkerHandle {
    std::shared_ptr<std::atomic<bool>> stop_flag = std::make_shared<std::atomic<bool>>(false);
    std::thread thread;

    WorkerHandle() = default;
    WorkerHandle(WorkerHandle&&) noexcept = default;
    WorkerHandle& operator=(WorkerHandle&& other) noexcept {
        if (this != &other) {
            stop();
            stop_flag = std::move(other.stop_flag);
            thread = std::move(other.thread);
        }
        return *this;
    }
    ~WorkerHandle() { stop(); }
    void stop() noexcept {
        if (stop_flag) stop_flag->store(true);
        if (thread.joinable()) thread.join();
    }
};

// Waits up to `total` in 100 ms slices; false when the flag ended it early.
inline bool wait_unless_stopped(const std::atomic<bool>& stop, std::chrono::milliseconds total) {
    const auto until = std::chrono::steady_clock::now() + total;
    while (!stop.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(100)));
    }
    return false;
}

}  // namespace korvale::hamlib_client
