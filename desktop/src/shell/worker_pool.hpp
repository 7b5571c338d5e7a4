#pragma once
// The blocking pool behind the task commands. A body may hold its worker for
// as long as a system dialog stays open, so the pool starts a new thread
// whenever no worker is idle instead of queueing behind a fixed count; idle
// threads end after a while.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvale::shell {

class WorkerPool {
public:
    explicit WorkerPool(std::string thread_name = "korvale-worker", std::size_t max_threads = 64,
                        std::chrono::milliseconds idle_timeout = std::chrono::seconds(30));
    ~WorkerPool();  // shutdown()
    // Runs every job already submitted, then joins the workers. Call it
    // before anything the jobs use goes away; later submissions are dropped.
    void shutdown();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Jobs must not throw; the command frame catches at its own boundary.
    // A job submitted after shutdown() is dropped unrun; when no thread can
    // be started for it, submit throws and the job is dropped too.
    void submit(std::function<void()> job);

    std::size_t thread_count() const;

private:
    void run();

    std::string name_;
    std::size_t max_threads_;
    std::chrono::milliseconds idle_timeout_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> finished_;
    std::size_t live_ = 0;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace korvale::shell
